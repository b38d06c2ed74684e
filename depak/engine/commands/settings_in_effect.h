// What a command works with: a switch where the command line has one, else
// the caller's options; the archive it reads and the format an archive is
// written in.
#pragma once

class ArchiveInput;
struct EngineRun;
struct WriteFormat;

int CompressionLevelOf(const EngineRun &run);  // -1 for the format's default
bool OverwritesExisting(const EngineRun &run);
// The code page that names which are not UTF-8 are read in.
unsigned NameCodePageOf(const EngineRun &run);

// Opens the archive that l, t, x and e read: the named file, or standard
// input for an archive that is a stream. False when it cannot be read (reported).
bool OpenArchiveToRead(const EngineRun &run, ArchiveInput *input);

// The format that the archive's name asks for, or for standard output the
// tar format that -tSUFFIX names (plain tar without it); null, reported as
// "cannot write this format" with the choices there are, when there is none.
const WriteFormat *WritableFormatOf(const EngineRun &run);
