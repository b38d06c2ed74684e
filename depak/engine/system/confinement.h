// Confinement of the worker process to the files of its command, where the
// system offers it (Landlock on Linux, any ABI version): from then on the
// process may read the archive (and, for a, the files to add) and the
// system's own files under /usr, and write only where the command writes:
// under the destination folder for x and e, beside the archive for a and d,
// nowhere for l and t. Where the kernel lacks Landlock nothing changes and
// nothing is said. A denied access is then an ordinary failure of the
// command (cannot write, cannot read), reported as such. On Windows the
// engine runs in the caller's process, which is never confined: none.
#pragma once

struct Command;

// Confines the calling process (all its threads must be its own: the engine
// is single-threaded) for command. The destination of x and e is made here
// when the archive exists, since a folder that does not exist yet cannot be
// granted. False when Landlock is missing or refused the rules.
bool ConfineToCommand(const Command &command);

// Confines the calling process to reading archivePath, for an archive check.
bool ConfineToReading(const char *archivePath);

// The Landlock ABI version of the running kernel, 0 when it has none.
int LandlockVersion();
