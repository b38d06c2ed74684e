// The archive read a second time, straight through libarchive with every
// format in the order of libarchive's own "all formats" (tar ahead of
// iso9660, whose read-ahead can hide a cut tar), but mtree and "empty",
// which the engine leaves out too: an oracle for the engine's listing. The
// engine may be stricter than this reading, never more lenient.
#pragma once

#include <stdint.h>

#include <string>

struct SecondReading {
  bool opened;       // libarchive took the bytes for an archive
  bool noArchive;    // libarchive found no format in them at all
  uint64_t headers;  // entries read before the end or the failure
  bool clean;        // the reading came to the archive's end without a fatal error
};

SecondReading ReadAgain(const std::string &path);
