/*
 * Lays raw zip entries at the front of a replacement archive and settles how the file ends,
 * through a callback that receives its descriptor. Write advances written_, the offset that goes
 * with each entry's directory record into AddRecord. JoinDirectories later reads the directory
 * that libarchive left, shifts its offsets by written_ and writes a merged one in its place. If
 * Begin was not called, AppendComment only extends the end record already there.
 */
#include "depak/engine/update/zip_raw_output.h"

#include <errno.h>
#include <string.h>

#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/formats/zip_directory.h"

namespace {

// Room kept below the 32-bit offsets for headers, descriptors and the directory.
const uint64_t kMostZipBytes = 0xffffffffull - (64ull << 20);
const uint64_t kHeaderAllowance = 1024;
// One below 0xffff, which in a zip's count field means that the real count is in a zip64 record.
const uint64_t kMostZipEntries = 0xfffe;

// A write may be short, so the loop goes on from done; a result of zero counts as failure, or it
// could spin forever.
bool WriteAt(int fd, uint64_t offset, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = WriteFileAt(fd, bytes.data() + done, bytes.size() - done, offset + done);
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

// The count is tested first, which bounds the product: 65534 entries reserve 67,107,840 bytes for
// headers.
bool FitsRawZip(uint64_t bytes, uint64_t entries) {
  return entries <= kMostZipEntries && bytes + entries * kHeaderAllowance <= kMostZipBytes;
}

void ZipRawOutput::Begin() {
  begun_ = true;
  output_->SetFinisher(
      [this](int fd, std::string *problem) { return JoinDirectories(fd, problem); });
}

bool ZipRawOutput::Write(const void *data, size_t size, std::string *problem) {
  if (!output_->WriteRaw(data, size, problem)) return false;
  written_ += size;
  return true;
}

void ZipRawOutput::KeepComment(const std::string &comment) {
  if (comment.empty()) return;
  // The end record holds the comment's length in 16 bits; cutting here keeps the later casts
  // exact.
  comment_ = comment.substr(0, 0xffff);
  if (!begun_)
    output_->SetFinisher(
        [this](int fd, std::string *problem) { return AppendComment(fd, problem); });
}

bool ZipRawOutput::AppendComment(int fd, std::string *problem) const {
  FileStatus info;
  char end[kZipEndSize];
  // The size test comes first so that the subtraction cannot wrap.
  if (StatusOfOpenFile(fd, &info) != 0 || info.size < kZipEndSize ||
      !ReadZipBytes(fd, info.size - kZipEndSize, end, sizeof end) ||
      ZipField32(end) != kZipEndSignature || ZipField16(end + 20) != 0) {
    *problem = "cannot find the end of the new zip to keep its comment";
    return false;
  }
  PutZipField16(end + 20, static_cast<uint16_t>(comment_.size()));
  if (!WriteAt(fd, info.size - kZipEndSize, std::string(end, sizeof end) + comment_)) {
    *problem = strerror(errno);
    return false;
  }
  return true;
}

void ZipRawOutput::AddRecord(std::string record, uint64_t offset) {
  // Past the 32 bits, the commit fails (JoinDirectories) before the field is read.
  PutZipField32(&record[kZipCentralOffsetField],
                static_cast<uint32_t>(offset > kMostZipBytes ? 0xffffffffull : offset));
  records_.push_back(std::move(record));
}

// libarchive's directory, which starts at written_, is replaced by one for
// the raw entries and libarchive's.
bool ZipRawOutput::JoinDirectories(int fd, std::string *problem) const {
  FileStatus info;
  if (StatusOfOpenFile(fd, &info) != 0) {
    *problem = "cannot read back the new entries' directory";
    return false;
  }
  std::vector<ZipDirectoryEntry> added;
  uint64_t directoryOffset = 0;
  std::string why;
  // Offsets come back relative to written_: with written_ at 5000, a localOffset of 300 becomes
  // 5300 below.
  if (!ReadZipDirectory(fd, info.size, written_, &added, &directoryOffset, &why,
                        ZipEntryKinds::kEncryptedToo)) {
    *problem = "the new entries' directory is not as expected: " + why;
    return false;
  }
  std::string directory;
  for (const std::string &record : records_) {
    // No real offset looks like this mark, since AddRecord stores none above kMostZipBytes.
    if (ZipField32(&record[kZipCentralOffsetField]) == 0xffffffff) {
      *problem = "the archive grows past what 32-bit offsets reach";
      return false;
    }
    directory += record;
  }
  for (ZipDirectoryEntry &entry : added) {
    uint64_t offset = written_ + entry.localOffset;
    if (offset > kMostZipBytes) {
      *problem = "the archive grows past what 32-bit offsets reach";
      return false;
    }
    PutZipField32(&entry.record[kZipCentralOffsetField], static_cast<uint32_t>(offset));
    directory += entry.record;
  }
  // The merged directory starts where libarchive's did, so the local entries before it stay
  // untouched.
  uint64_t start = written_ + directoryOffset;
  if (records_.size() + added.size() > kMostZipEntries || start > kMostZipBytes) {
    *problem = "the archive grows past what 32-bit offsets reach";
    return false;
  }
  uint16_t count = static_cast<uint16_t>(records_.size() + added.size());
  char end[kZipEndSize] = {};
  PutZipField32(end, kZipEndSignature);
  PutZipField16(end + 8, count);
  PutZipField16(end + 10, count);
  // Taken before the end record and comment are appended, as the field counts the directory
  // records alone.
  PutZipField32(end + 12, static_cast<uint32_t>(directory.size()));
  PutZipField32(end + 16, static_cast<uint32_t>(start));
  PutZipField16(end + 20, static_cast<uint16_t>(comment_.size()));
  directory.append(end, sizeof end);
  directory += comment_;
  // Setting the length makes the file end exactly with the comment, with nothing of the replaced
  // directory behind it.
  if (!WriteAt(fd, start, directory) || ResizeFile(fd, start + directory.size()) != 0) {
    *problem = strerror(errno);
    return false;
  }
  return true;
}
