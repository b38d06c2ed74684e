/*
 * Computes the CRC and size of a zip entry's bytes and compares them with expected values. Start
 * resets the state for one entry, Feed inflates each piece (or passes a stored one on) and hands
 * the result to Take, and Matches judges the totals after the last piece. KeepOutput must follow
 * Start, which clears the target.
 */
#include "depak/engine/reading/zip_entry_check.h"

namespace {

const size_t kOutputSize = 64 * 1024;
// Negative window bits tell zlib to expect neither its header nor its trailer; 15 allows the full
// 32 KB window.
const int kRawDeflate = -15;

}  // namespace

ZipEntryCheck::~ZipEntryCheck() {
  if (streamReady_) inflateEnd(&stream_);
}

bool ZipEntryCheck::Start(uint16_t method) {
  inflating_ = method == 8;
  // Stored data has no end mark, so it counts as ended from the start, and only size and CRC can
  // show it short.
  ended_ = !inflating_;
  bytesAfterTheEnd_ = false;
  crc_ = crc32(0, nullptr, 0);
  size_ = 0;
  kept_ = nullptr;
  if (!inflating_) return true;
  out_.resize(kOutputSize);
  if (streamReady_) return inflateReset(&stream_) == Z_OK;
  streamReady_ = inflateInit2(&stream_, kRawDeflate) == Z_OK;
  return streamReady_;
}

bool ZipEntryCheck::Take(const void *data, size_t size, std::string *why) {
  crc_ = crc32(crc_, static_cast<const Bytef *>(data), static_cast<uInt>(size));
  size_ += size;
  if (!kept_) return true;
  // size_ already includes this piece, so the limit is tested before anything is appended.
  if (size_ > mostKept_) {
    *why = "its data is larger than the directory says";
    return false;
  }
  kept_->append(static_cast<const char *>(data), size);
  return true;
}

bool ZipEntryCheck::Feed(const void *data, size_t size, std::string *why) {
  if (!inflating_) return Take(data, size, why);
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
    if (!Take(out_.data(), made, why)) return false;
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status == Z_BUF_ERROR && made == 0) {
      // Not damage: inflate has no more input to work on, and the next Feed goes on from here.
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
