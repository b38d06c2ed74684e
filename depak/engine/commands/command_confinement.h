// What each command may still reach once its process is confined
// (system/confinement.h): the archive (and, for a, the files to add) and the
// system's own files under /usr, to read; and to write, only where the
// command writes: under the destination folder for x and e, beside the
// archive for a and d, nowhere for l and t.
#pragma once

struct Command;

// Confines the calling process for command. The destination of x and e is
// made here when the archive exists, since a folder that does not exist yet
// cannot be granted. False when the system offers confinement but refused
// it: the work must then not run. True where there is none to offer.
bool ConfineToCommand(const Command &command);

// Confines the calling process to reading archivePath, for an archive
// check; false as for ConfineToCommand.
bool ConfineToReading(const char *archivePath);
