#include "depak/engine/system/confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/engine/commands/command_line.h"
#include "depak/engine/extraction/extract_tree.h"
#include "depak/engine/system/scoped_fd.h"

namespace {

// What a folder the command writes in may have done to it: everything that
// Landlock handles in the kernel's version.
uint64_t HandledAccess(int version) {
  uint64_t access =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
      LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
      LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
      LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
      LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
  if (version >= 2) access |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  if (version >= 3) access |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
#ifdef LANDLOCK_ACCESS_FS_IOCTL_DEV
  if (version >= 5) access |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
#endif
  return access;
}

// A folder named as the archive must still be refused as "Is a directory".
const uint64_t kReadArchive = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
const uint64_t kReadTree =
    LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;

struct Grant {
  std::string path;
  uint64_t access;  // kReadFile or kReadTree, or 0 for everything handled
};

// The folder that holds path: "." for a bare name.
std::string FolderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Made as extraction makes it; a failure is left for extraction to report.
bool MakeDestination(const std::string &folder) {
  ExtractTree tree;
  return tree.Open(folder);
}

bool IsRegularFile(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A path that is missing gets no rule: the command will fail on it anyway.
bool AddRule(int ruleset, const Grant &grant, uint64_t handled) {
  ScopedFd parent(open(grant.path.c_str(), O_PATH | O_CLOEXEC));
  if (parent.get() < 0) return true;
  struct stat info;
  if (fstat(parent.get(), &info) != 0) return false;
  uint64_t access = grant.access == 0 ? handled : grant.access;
  // Landlock takes only file rights for a rule on a file.
  if (!S_ISDIR(info.st_mode))
    access &=
        LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_EXECUTE;
  struct landlock_path_beneath_attr rule = {access & handled, parent.get()};
  return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

bool Confine(const std::vector<Grant> &grants) {
  int version = LandlockVersion();
  if (version < 1) return false;
  // Zone data is read now: listing shows local times, and /etc is not granted.
  tzset();
  uint64_t handled = HandledAccess(version);
  struct landlock_ruleset_attr attributes = {};
  attributes.handled_access_fs = handled;
  ScopedFd ruleset(
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0) return false;
  for (const Grant &grant : grants)
    if (!AddRule(ruleset.get(), grant, handled)) return false;
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

}  // namespace

int LandlockVersion() {
  long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

bool ConfineToCommand(const Command &command) {
  if (LandlockVersion() < 1) return false;
  // Libraries loaded late (character set converters, filter programs).
  std::vector<Grant> grants = {{"/usr", kReadTree}, {command.archive, kReadArchive}};
  switch (command.letter) {
    case 'x':
    case 'e': {
      std::string destination = command.destination.empty() ? "." : command.destination;
      if (IsRegularFile(command.archive) && !MakeDestination(command.destination)) return false;
      grants.push_back({destination, 0});
      break;
    }
    case 'a':
      for (const CommandName &name : command.names) grants.push_back({name.text, kReadTree});
      [[fallthrough]];
    case 'd':
      grants.push_back({FolderOf(command.archive), 0});
      // The compression threads are counted from the memory and the cgroup's limits.
      grants.push_back({"/proc/meminfo", kReadArchive});
      grants.push_back({"/proc/self/cgroup", kReadArchive});
      grants.push_back({"/sys/fs/cgroup", kReadTree});
      // Writers that spool to a temporary file (7z) make it there, not in /tmp.
      setenv("TMPDIR", FolderOf(command.archive).c_str(), 1);
      break;
    default:
      break;
  }
  return Confine(grants);
}

bool ConfineToReading(const char *archivePath) {
  return Confine({{"/usr", kReadTree}, {archivePath, kReadArchive}});
}
