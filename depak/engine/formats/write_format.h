// The formats that archives are written in, chosen by the archive's name.
#pragma once

#include <memory>
#include <string>

#include "depak/engine/formats/stream_compressor.h"

struct archive;
class SecretText;

struct WriteFormat {
  const char *suffix;       // lower case, matched without regard to case
  int format;               // ARCHIVE_FORMAT_*
  int filter;               // ARCHIVE_FILTER_*
  const char *levelModule;  // whose compression-level option applies; null: none
  int lowestLevel;          // what level 0 becomes: -1 to store, else the fastest level
};

// The format for a name ending in .zip, .7z, .tar, .tar.gz or .tgz,
// .tar.bz2 or .tbz2, .tar.xz or .txz, .tar.zst or .tzst; null for any other.
const WriteFormat *WriteFormatFor(const std::string &archiveName);

// True for the tar formats, the ones written start to end in one go: a
// zip's or a 7z's writer goes back to its start.
bool IsTarFormat(const WriteFormat &format);

// "the name must end in .zip, .7z, ...": the suffixes that can be written.
std::string WritableSuffixesHint();

// zstd's and xz's own default levels, which tar.zst and tar.xz take where none is given.
const int kZstdDefaultLevel = 3;
const int kXzDefaultLevel = 6;

// The compressor's own level for our level (-1 for the default, which is
// then defaultLevel; 0 the fastest where storing is not possible).
int FilterLevel(const WriteFormat &format, int level, int defaultLevel);

// True when format at threads threads is compressed by a compressor of our
// own (our parallel gzip; liblzma's threads, which stop when dropped; zstd,
// always, for its check sums), the writer then making the plain tar.
bool UsesOwnCompressor(const WriteFormat &format, int threads);

// That compressor, writing to sink; null where libarchive's filter compresses.
std::unique_ptr<StreamCompressor> NewOwnCompressor(const WriteFormat &format, int level,
                                                   int threads, StreamCompressor::Sink sink);

// Sets writer up for format at level: -1 for the format's default, 0 to
// store (or the fastest level where storing is not possible), up to 9; with
// threads threads where the format's filter takes them; a zip's entries
// encrypted with AES-256 when password is not empty (the caller refuses a
// password for any other format). False with the library's reason in problem.
bool SetUpWriter(archive *writer, const WriteFormat &format, int level, int threads,
                 std::string *problem, const SecretText *password = nullptr);

// True when archives of format can be written encrypted.
bool CanEncrypt(const WriteFormat &format);
