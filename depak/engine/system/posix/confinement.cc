#include "depak/engine/system/confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/system/posix/syscall_filter.h"
#include "depak/engine/system/scoped_fd.h"

namespace {

// Landlock's rights as the kernel numbers them: the build machine's headers
// may be older than the kernel that runs the worker.
const uint64_t kFsExecute = 1ULL << 0;
const uint64_t kFsWriteFile = 1ULL << 1;
const uint64_t kFsReadFile = 1ULL << 2;
const uint64_t kFsReadDir = 1ULL << 3;
const uint64_t kFsVersion1 = (1ULL << 13) - 1;  // reading, writing, removing and making items
const uint64_t kFsRefer = 1ULL << 13;           // version 2: links and renames across folders
const uint64_t kFsTruncate = 1ULL << 14;        // version 3
const uint64_t kFsIoctlDev = 1ULL << 15;        // version 5: ioctl on devices
const uint64_t kFsKnown = kFsVersion1 | kFsRefer | kFsTruncate | kFsIoctlDev;
// The rights that a rule on a file (not a folder) may carry.
const uint64_t kFsFileRights = kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;
const uint64_t kNetKnown = (1ULL << 0) | (1ULL << 1);    // version 4: TCP bind and connect
const uint64_t kScopeKnown = (1ULL << 0) | (1ULL << 1);  // version 6: abstract sockets, signals

const uint64_t kReadFile = kFsReadFile | kFsReadDir;
const uint64_t kReadTree = kFsReadFile | kFsReadDir | kFsExecute;

// The ruleset's attributes of version 6 on: a kernel of an older version
// takes the longer form as long as what it does not know is zero.
struct RulesetAttributes {
  uint64_t handledFs;
  uint64_t handledNet;
  uint64_t scoped;
};

struct HandledRights {
  uint64_t fs;
  uint64_t net;
  uint64_t scoped;
};

int LandlockVersion() {
  long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

bool KernelTakes(const RulesetAttributes &attributes) {
  long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0) return false;
  close(static_cast<int>(ruleset));
  return true;
}

// Adds to known the rights above it that the kernel takes, one bit at a
// time: rights of versions newer than this code are handled too, so that
// nothing the kernel could keep out is left open.
uint64_t WithNewerRights(uint64_t known, uint64_t RulesetAttributes::*field) {
  uint64_t rights = known;
  for (int bit = 64 - __builtin_clzll(known); bit < 64; ++bit) {
    RulesetAttributes attributes = {kFsReadFile, 0, 0};
    attributes.*field = 1ULL << bit;
    if (!KernelTakes(attributes)) break;
    rights |= 1ULL << bit;
  }
  return rights;
}

// Everything Landlock handles in the kernel's version: what is handled and
// not granted is refused.
HandledRights Handled(int version) {
  HandledRights handled = {kFsVersion1, 0, 0};
  if (version >= 2) handled.fs |= kFsRefer;
  if (version >= 3) handled.fs |= kFsTruncate;
  if (version >= 4) handled.net = kNetKnown;
  if (version >= 5) handled.fs |= kFsIoctlDev;
  if (version >= 6) handled.scoped = kScopeKnown;
  if (version > 6) {
    handled.fs = WithNewerRights(kFsKnown, &RulesetAttributes::handledFs);
    handled.net = WithNewerRights(kNetKnown, &RulesetAttributes::handledNet);
    handled.scoped = WithNewerRights(kScopeKnown, &RulesetAttributes::scoped);
  }
  return handled;
}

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
  if (!S_ISDIR(info.st_mode)) access &= kFsFileRights;
  struct landlock_path_beneath_attr rule = {access & handled, parent.get()};
  return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

// No network rule is added: the worker may neither bind nor connect, and
// it may signal or reach abstract sockets only within its own domain.
bool RestrictFiles(int version, const std::vector<ConfinementGrant> &grants) {
  HandledRights handled = Handled(version);
  RulesetAttributes attributes = {handled.fs, handled.net, handled.scoped};
  ScopedFd ruleset(
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0) return false;
  for (const ConfinementGrant &grant : grants)
    if (!AddRule(ruleset.get(), grant, handled.fs)) return false;
  return syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

}  // namespace

bool CanConfine() { return true; }

bool ConfineTo(const std::vector<ConfinementGrant> &grants) {
  // Zone data is read now: listing shows local times, and /etc is not granted.
  tzset();
  // The filter sets no_new_privs, which Landlock needs too.
  if (!FilterSystemCalls()) return false;
  int version = LandlockVersion();
  return version < 1 || RestrictFiles(version, grants);
}

void SpoolTemporariesIn(const std::string &folder) { setenv("TMPDIR", folder.c_str(), 1); }
