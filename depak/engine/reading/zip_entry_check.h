// The check of a zip entry copied as it is: its compressed bytes are
// inflated (or, stored, taken as they are) only to count them and compute
// their CRC, which must match the directory's.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

class ZipEntryCheck {
 public:
  ZipEntryCheck() = default;
  ~ZipEntryCheck();
  ZipEntryCheck(const ZipEntryCheck &) = delete;
  ZipEntryCheck &operator=(const ZipEntryCheck &) = delete;

  // Starts on an entry of method (0 stored, 8 deflated); false without memory.
  bool Start(uint16_t method);
  // From now on the entry's bytes are also appended to into, up to most of
  // them: more fails Feed, as more than the directory says.
  void KeepOutput(std::string *into, uint64_t most) {
    kept_ = into;
    mostKept_ = most;
  }
  // The next compressed bytes; false (with why) when they do not inflate.
  bool Feed(const void *data, size_t size, std::string *why);
  // True when the entry was whole and has crc and size; else why says what is wrong.
  bool Matches(uint32_t crc, uint32_t size, std::string *why);
  // True when bytes were fed after the end of the deflate stream.
  bool HadBytesAfterTheEnd() const { return bytesAfterTheEnd_; }

 private:
  // Counts the entry's bytes into the CRC (and keeps them when asked); false past what may be kept.
  bool Take(const void *data, size_t size, std::string *why);

  bool inflating_ = false;
  bool ended_ = false;
  bool bytesAfterTheEnd_ = false;
  z_stream stream_ = {};
  bool streamReady_ = false;
  uLong crc_ = 0;
  uint64_t size_ = 0;
  std::vector<unsigned char> out_;
  std::string *kept_ = nullptr;
  uint64_t mostKept_ = 0;
};
