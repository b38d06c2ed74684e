#include "depak/engine/system/confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/system/scoped_fd.h"

namespace {

// The Landlock ABI version of the running kernel, 0 when it has none.
int LandlockVersion() {
  long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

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

const uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
const uint64_t kReadTree =
    LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;

uint64_t AccessOf(ConfinedAccess access, uint64_t handled) {
  switch (access) {
    case ConfinedAccess::kReadFile:
      return kReadFile;
    case ConfinedAccess::kReadTree:
      return kReadTree;
    case ConfinedAccess::kAll:
      break;
  }
  return handled;
}

// A path that is missing gets no rule: the command will fail on it anyway.
bool AddRule(int ruleset, const ConfinementGrant &grant, uint64_t handled) {
  ScopedFd parent(open(grant.path.c_str(), O_PATH | O_CLOEXEC));
  if (parent.get() < 0) return true;
  struct stat info;
  if (fstat(parent.get(), &info) != 0) return false;
  uint64_t access = AccessOf(grant.access, handled);
  // Landlock takes only file rights for a rule on a file.
  if (!S_ISDIR(info.st_mode))
    access &=
        LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_EXECUTE;
  struct landlock_path_beneath_attr rule = {access & handled, parent.get()};
  return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

}  // namespace

bool CanConfine() { return LandlockVersion() >= 1; }

bool ConfineTo(const std::vector<ConfinementGrant> &grants) {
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
  for (const ConfinementGrant &grant : grants)
    if (!AddRule(ruleset.get(), grant, handled)) return false;
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

void SpoolTemporariesIn(const std::string &folder) { setenv("TMPDIR", folder.c_str(), 1); }
