// What a command works with: a switch where the command line has one, else
// the caller's options; and the format an archive is written in.
#pragma once

struct EngineRun;
struct WriteFormat;

int CompressionLevelOf(const EngineRun &run);  // -1 for the format's default
bool OverwritesExisting(const EngineRun &run);
// The code page that names which are not UTF-8 are read in.
unsigned NameCodePageOf(const EngineRun &run);

// The format that the archive's name asks for; null, reported as "cannot
// write this format" with the suffixes that can be written, when there is none.
const WriteFormat *WritableFormatOf(const EngineRun &run);
