// The library's own options, kept in the section [DEPAK] of ARCHIVER.INI.
#pragma once

#include <stddef.h>

const int kDefaultCompressionLevel = -1;  // the archive format's own default
const int kLowestCompressionLevel = 0;    // store only
const int kHighestCompressionLevel = 9;

struct LibraryOptions {
  int compressionLevel;    // kDefaultCompressionLevel or 0..9
  int overwriteByDefault;  // 0 or 1
};

// The stored options; a missing file or key, or a value out of range, reads
// as the default (-1 and 0).
void ReadLibraryOptions(LibraryOptions *options);

// Stores both options; false when they could not be written.
bool SaveLibraryOptions(const LibraryOptions *options);

// The options as "CompressionLevel=6\nOverwrite=0\n", always terminated.
void FormatLibraryOptions(const LibraryOptions *options, char *text, size_t textSize);
