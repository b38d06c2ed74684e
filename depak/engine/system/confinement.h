// Confinement of the worker process to the files that its command needs,
// where the system offers it: from then on the process may reach only what
// the grants name. On Linux, Landlock with every right the kernel handles
// (files, network: none at all, signals and abstract sockets only within
// the process) and a filter of system calls (no sockets, no ptrace, no
// signals to others, no namespaces or mounts, no chmod, chown or utime by
// path). Where the kernel lacks Landlock only the filter applies, and
// nothing is said. A denied access is then an ordinary failure of the
// command (cannot write, cannot read), reported as such. On Windows the
// library confines the worker from outside (a restricted token in a job
// object): none here.
#pragma once

#include <string>
#include <vector>

enum class ConfinedAccess {
  kReadFile,  // read a file (a folder named as one must still be refused as "Is a directory")
  kReadTree,  // read what lies under a folder, or a file
  kAll,       // everything the system lets a confined process do there
};

struct ConfinementGrant {
  std::string path;  // a path that is missing gets no rule: the command will fail on it anyway
  ConfinedAccess access;
};

// True when the running system can confine a process.
bool CanConfine();

// Confines the calling process (all its threads must be its own: the engine
// is single-threaded) to grants. False when the system refused the rules.
bool ConfineTo(const std::vector<ConfinementGrant> &grants);

// Makes the writers that spool to a temporary file of their own make it in
// folder, the one place left to write in.
void SpoolTemporariesIn(const std::string &folder);
