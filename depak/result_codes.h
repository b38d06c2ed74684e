// Results of our DEPAK.DLL. The caller of OVAK sees only the low 8 bits in
// the exit status, so every failure has a low byte of its own, never 0, and
// none collides with OVAK's own 0x8000 and 0x8025.
#pragma once

#include <stdint.h>

const int16_t kDepakOk = 0;
const int16_t kDepakBadCommandLine = 1;    // unknown command letter or switch, missing argument
const int16_t kDepakArchiveNotFound = 2;   // the named archive does not exist
const int16_t kDepakDamagedArchive = 3;    // headers or data cannot be read
const int16_t kDepakUnknownFormat = 4;     // not an archive, or a name whose format we cannot write
const int16_t kDepakRefusedPath = 5;       // an entry or a name to add climbs out of its folder
const int16_t kDepakCannotWrite = 6;       // the archive or an extracted file cannot be written
const int16_t kDepakCannotReadInput = 7;   // a file to be added, or a list file, cannot be read
const int16_t kDepakNothingMatched = 8;    // no entry or file matched the patterns
const int16_t kDepakNotOverwritten = 9;    // existing files were kept (no overwrite switch)
const int16_t kDepakOutOfMemory = 10;
const int16_t kDepakEngineUnavailable = 11;  // the archive engine could not be loaded
const int16_t kDepakCannotOpenArchive = 12;  // it exists but cannot be read: a folder, no access
const int16_t kDepakInternalError = 13;      // a fault of the engine itself
const int16_t kDepakDiskFull = 14;           // a write ran out of space or quota part-way
const int16_t kDepakInterrupted = 15;        // SIGINT, SIGTERM or SIGHUP stopped the work
const int16_t kDepakArchiveBusy = 16;        // another process kept the archive locked too long
const int16_t kDepakWorkFailed = 17;   // the worker process crashed or was ended inside the work
const int16_t kDepakWorkStalled = 18;  // the worker made no progress for the watchdog's time
const int16_t kDepakWarnings = 19;     // done, but libarchive warned about entries (see the report)
const int16_t kDepakNeedsProgram = 20;  // the archive needs an outside program that is not installed
const int16_t kDepakPasswordNeeded = 21;  // an encrypted entry, and no password given
const int16_t kDepakWrongPassword = 22;   // the password given does not open an entry
const int16_t kDepakCannotEncrypt = 23;   // this format cannot be encrypted (or decrypted) here
