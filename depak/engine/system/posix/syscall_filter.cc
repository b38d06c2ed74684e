#include "depak/engine/system/posix/syscall_filter.h"

#include <errno.h>
#include <sched.h>
#include <seccomp.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

namespace {

// Calls refused whatever their arguments.
const char *const kRefused[] = {
    "socket", "socketpair", "bind", "connect", "listen", "accept", "accept4",
    "ptrace", "process_vm_readv", "process_vm_writev", "pidfd_send_signal", "tkill",
    "unshare", "setns", "mount", "umount2", "pivot_root", "chroot", "open_tree", "move_mount",
    "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr",
    "chmod", "fchmodat", "fchmodat2", "chown", "lchown", "fchownat", "utime", "utimes",
    "futimesat",
};

// A condition on argument arg, every field set (libseccomp's SCMP_A0 and the
// like leave the second datum to the compiler).
scmp_arg_cmp Compare(unsigned arg, scmp_compare op, uint64_t first, uint64_t second = 0) {
  scmp_arg_cmp compare = {arg, op, first, second};
  return compare;
}

// Calls whose first argument is the process to signal: only this one.
const char *const kSignalling[] = {"kill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo"};

// The flags by which clone() makes new namespaces.
const uint64_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWCGROUP, CLONE_NEWUTS, CLONE_NEWIPC,
                                    CLONE_NEWUSER, CLONE_NEWPID,    CLONE_NEWNET};

// Numbers of calls newer than the libseccomp at hand may name; the kernel
// gives new calls one number on every architecture.
int CallNumber(const char *name) {
  int number = seccomp_syscall_resolve_name(name);
  if (number == __NR_SCMP_ERROR && strcmp(name, "fchmodat2") == 0) return 452;
  return number;
}

class Filter {
 public:
  Filter() : context_(seccomp_init(SCMP_ACT_ALLOW)) {}
  ~Filter() {
    if (context_) seccomp_release(context_);
  }
  Filter(const Filter &) = delete;
  Filter &operator=(const Filter &) = delete;

  bool Build() {
    // Every thread of the process, should a library have started one.
    if (!context_ || seccomp_attr_set(context_, SCMP_FLTATR_CTL_TSYNC, 1) != 0) return false;
    // Calls sorted into a binary tree: the kernel, which tries the filter on
    // every call number when it is loaded, walks a few jumps for each
    // instead of the whole list (half the cost of loading it). A libseccomp
    // that refuses it keeps the list: the same rules, loaded more slowly.
    seccomp_attr_set(context_, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    for (const char *name : kRefused)
      if (!Refuse(name, 0, nullptr)) return false;
    pid_t self = getpid();
    for (const char *name : kSignalling) {
      scmp_arg_cmp other = Compare(0, SCMP_CMP_NE, static_cast<uint64_t>(self));
      if (!Refuse(name, 1, &other)) return false;
    }
    for (uint64_t flag : kNamespaceFlags) {
      scmp_arg_cmp makes = Compare(0, SCMP_CMP_MASKED_EQ, flag, flag);
      if (!Refuse("clone", 1, &makes)) return false;
    }
    // clone3 hides its flags in memory a filter cannot read: refused as
    // unknown, the C library falls back to clone.
    if (seccomp_rule_add(context_, SCMP_ACT_ERRNO(ENOSYS), CallNumber("clone3"), 0) != 0)
      return false;
    // utimensat with a path; a null path is futimens, on a descriptor.
    scmp_arg_cmp path = Compare(1, SCMP_CMP_NE, 0);
    return Refuse("utimensat", 1, &path) && seccomp_load(context_) == 0;
  }

 private:
  // A name this libseccomp does not know is a call the kernel lacks as well.
  bool Refuse(const char *name, unsigned count, const scmp_arg_cmp *conditions) {
    int number = CallNumber(name);
    if (number == __NR_SCMP_ERROR) return true;
    return seccomp_rule_add_array(context_, SCMP_ACT_ERRNO(EPERM), number, count, conditions) == 0;
  }

  scmp_filter_ctx context_;
};

}  // namespace

bool FilterSystemCalls() {
  Filter filter;
  return filter.Build();
}
