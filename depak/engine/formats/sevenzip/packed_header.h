// A 7z header packed in a folder of its own, as 7-Zip writes its headers:
// names, sizes, CRCs and attributes shrink to a fraction, which matters for an
// archive of many small files. The header is one LZMA2 stream from liblzma's
// raw encoder, its dictionary no larger than the header and at most 1 MB; the
// small header that then goes last (kEncodedHeader) points to it.
#pragma once

#include <stdint.h>

#include <string>

struct PackedSevenZipHeader {
  std::string packed;         // goes at packPosition, right after the data
  std::string encodedHeader;  // goes after packed: what the signature header points to
};

// header packed, its packed bytes to go packPosition bytes after the
// signature header. False where that is not smaller than header itself (a
// header of a few entries) or liblzma fails: header then goes as it is.
bool PackSevenZipHeader(const std::string &header, uint64_t packPosition,
                        PackedSevenZipHeader *packed);

// The memory that PackSevenZipHeader takes besides the header and its packed copy.
uint64_t SevenZipHeaderPackingMemory();
