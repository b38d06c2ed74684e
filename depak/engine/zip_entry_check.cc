/*
 * Computes the CRC and size of an entry's plain data from its stored or deflated bytes, and
 * compares them with expected values. Start resets the state, Feed takes the bytes in order, and
 * Matches judges once all are in. An object can serve entry after entry, keeping its zlib stream
 * between them.
 */
#include "depak/engine/zip_entry_check.h"

namespace {

const size_t kOutputSize = 64 * 1024;
// Negative window bits tell zlib to expect bare deflate data, without its own header and trailer.
const int kRawDeflate = -15;

}  // namespace

ZipEntryCheck::~ZipEntryCheck() {
  if (streamReady_) inflateEnd(&stream_);
}

bool ZipEntryCheck::Start(uint16_t method) {
  inflating_ = method == 8;
  // Data that is not inflated has no end mark, so only size and CRC can show it cut short.
  ended_ = !inflating_;
  bytesAfterTheEnd_ = false;
  crc_ = crc32(0, nullptr, 0);
  size_ = 0;
  if (!inflating_) return true;
  out_.resize(kOutputSize);
  if (streamReady_) return inflateReset(&stream_) == Z_OK;
  streamReady_ = inflateInit2(&stream_, kRawDeflate) == Z_OK;
  return streamReady_;
}

bool ZipEntryCheck::Feed(const void *data, size_t size, std::string *why) {
  if (!inflating_) {
    crc_ = crc32(crc_, static_cast<const Bytef *>(data), static_cast<uInt>(size));
    size_ += size;
    return true;
  }
  stream_.next_in = static_cast<Bytef *>(const_cast<void *>(data));
  stream_.avail_in = static_cast<uInt>(size);
  // Until the input is taken and no output is left pending (a full buffer may hide more).
  do {
    if (ended_) {
      // Bytes after the stream's end are not the entry's.
      bytesAfterTheEnd_ = bytesAfterTheEnd_ || stream_.avail_in > 0;
      return true;
    }
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    int status = inflate(&stream_, Z_NO_FLUSH);
    size_t made = out_.size() - stream_.avail_out;
    crc_ = crc32(crc_, out_.data(), static_cast<uInt>(made));
    size_ += made;
    if (status == Z_STREAM_END) {
      // This happens when the last round filled out_ exactly and took all input: the extra round
      // makes nothing, which is no damage.
      ended_ = true;
    } else if (status == Z_BUF_ERROR && made == 0) {
      break;
    } else if (status != Z_OK) {
      *why = "its compressed data is damaged";
      return false;
    }
  } while (stream_.avail_in > 0 || stream_.avail_out == 0);
  return true;
}

bool ZipEntryCheck::Matches(uint32_t crc, uint32_t size, std::string *why) {
  if (!ended_) {
    *why = "its compressed data ends early";
    return false;
  }
  if (size_ != size) {
    *why = "its size is not the directory's";
    return false;
  }
  if (static_cast<uint32_t>(crc_) != crc) {
    *why = "CRC mismatch";
    return false;
  }
  return true;
}
