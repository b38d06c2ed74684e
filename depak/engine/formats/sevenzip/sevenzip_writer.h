// A 7z archive written by us rather than by libarchive, whose writer uses one
// thread: the data of every file, in the order given, goes into one solid
// folder compressed as one LZMA2 stream (lzma2_blocks.h, in blocks by the
// compression threads) or stored at level 0; the header (sevenzip_header.h)
// follows it, packed in a folder of its own where that makes it smaller
// (packed_header.h, at every level, as 7-Zip does), and the signature header
// that points to the header is the last thing made, for the file's first 32
// bytes. Memory: the compressor's, then the header's packer's, and each
// entry's name and attributes until the end, as any 7z writer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "depak/engine/formats/sevenzip/sevenzip_header.h"
#include "depak/engine/formats/stream_compressor.h"

struct archive_entry;
class Lzma2Blocks;

// The memory that SevenZipWriter takes at level with threads threads; 0 at
// level 0, where nothing is compressed.
uint64_t SevenZipMemory(int level, int threads);

class SevenZipWriter {
 public:
  // level: -1 for the default (5), 0 to store, up to 9, as 7-Zip's levels.
  // The output goes to sink, starting with 32 bytes kept for the signature header.
  SevenZipWriter(int level, int threads, StreamCompressor::Sink sink);
  ~SevenZipWriter();
  SevenZipWriter(const SevenZipWriter &) = delete;
  SevenZipWriter &operator=(const SevenZipWriter &) = delete;

  // An entry: a file (whose data follows through Data), a folder, a symbolic
  // link (its target stored as its data, as 7-Zip and libarchive store it),
  // or any other kind, kept as an empty file with its mode. False with the
  // reason in problem (a name that is not UTF-8).
  bool Header(archive_entry *entry, std::string *problem);
  // The current file's data; false for an entry that takes none.
  bool Data(const void *data, size_t size, std::string *problem);

  // Ends the data and writes the header: signatureHeader is then what goes
  // in the 32 bytes at the file's start. False when compression failed.
  bool Finish(std::string *signatureHeader, std::string *problem);

 private:
  void Put(const void *data, size_t size);

  StreamCompressor::Sink sink_;
  std::unique_ptr<Lzma2Blocks> compressor_;  // null: stored
  SevenZipFolder folder_;
  std::vector<SevenZipItem> items_;
  bool takesData_ = false;
  uint64_t written_ = 0;  // after the signature header
};
