// Confinement of the worker process to the files that its command needs,
// where the system offers it (Landlock on Linux, any ABI version): from then
// on the process may reach only what the grants name. Where the kernel lacks Landlock nothing changes and
// nothing is said. A denied access is then an ordinary failure of the
// command (cannot write, cannot read), reported as such. On Windows the
// engine runs in the caller's process, which is never confined: none.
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
