/*
 * Lowers the CPU and I/O priority and later puts them back. LowerPriority records in SavedPriority
 * just the changes that succeeded, with the old values, and RestorePriority acts on those alone,
 * so it must get the structure that LowerPriority filled.
 */
#include "depak/library/posix/background_priority.h"

#include <errno.h>
#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int kBackgroundNice = 10;
const int kLowestNice = 19;

int GetIoPriority(void) { return static_cast<int>(syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0)); }

bool SetIoPriority(int ioPriority) {
  return syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, ioPriority) == 0;
}

void LowerNice(SavedPriority *saved) {
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells an error from it.
  errno = 0;
  int current = getpriority(PRIO_PROCESS, 0);
  if (current == -1 && errno != 0) return;
  // From 0 the target is 10; from -5 it is 5, lifted to 10; from 15 it is 25, capped at 19.
  int target = current + kBackgroundNice;
  if (target < kBackgroundNice) target = kBackgroundNice;
  if (target > kLowestNice) target = kLowestNice;
  if (target == current || setpriority(PRIO_PROCESS, 0, target) != 0) return;
  saved->niceRaised = true;
  saved->nice = current;
}

void LowerIoPriority(SavedPriority *saved) {
  int current = GetIoPriority();
  if (current < 0) return;
  if (SetIoPriority(IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)) ||
      SetIoPriority(IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, IOPRIO_BE_NR - 1))) {
    saved->ioPriorityChanged = true;
    saved->ioPriority = current;
  }
}

}  // namespace

void LowerPriority(SavedPriority *saved) {
  // The helpers return early without touching the flags when nothing was changed, so these must be
  // false first.
  saved->niceRaised = false;
  saved->ioPriorityChanged = false;
  LowerNice(saved);
  LowerIoPriority(saved);
}

void RestorePriority(const SavedPriority *saved) {
  if (saved->niceRaised) setpriority(PRIO_PROCESS, 0, saved->nice);
  // A class "none" read back with a level is refused when set again; "none"
  // alone means the same: follow the nice value.
  if (saved->ioPriorityChanged && !SetIoPriority(saved->ioPriority))
    SetIoPriority(IOPRIO_PRIO_VALUE(IOPRIO_CLASS_NONE, 0));
}
