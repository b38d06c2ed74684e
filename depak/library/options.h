// The library's own options, kept in the section [DEPAK] of ARCHIVER.INI.
#pragma once

#include <stddef.h>

const int kDefaultCompressionLevel = -1;  // the archive format's own default
const int kLowestCompressionLevel = 0;    // store only
const int kHighestCompressionLevel = 9;

// The largest MemoryLimitMB and WatchdogSeconds: what 16 bits hold.
const int kHighestOptionNumber = 65535;
const unsigned kLeastMemoryLimitMb = 64;
const unsigned kDefaultWatchdogSeconds = 60;

struct LibraryOptions {
  int compressionLevel;      // kDefaultCompressionLevel or 0..9
  int overwriteByDefault;    // 0 or 1
  unsigned memoryLimitMb;    // the worker's address space; 0: by the command (see DEPAK.DLL.3)
  unsigned watchdogSeconds;  // the worker's longest time without progress, 1..65535
  unsigned nameCodePage;     // names that are not UTF-8; 0: the system's default
};

// The stored options; a missing file or key, a value that is not a decimal
// integer or one out of range (never reduced into it) reads as the default
// (-1, 0, 0, 60 and 0). MemoryLimitMB from 1 to 63 reads as 64.
void ReadLibraryOptions(LibraryOptions *options);

// Stores both options; false when they could not be written.
bool SaveLibraryOptions(const LibraryOptions *options);

// The two options of the dialog as "CompressionLevel=6\nOverwrite=0\n",
// always terminated.
void FormatLibraryOptions(const LibraryOptions *options, char *text, size_t textSize);
