/*
 * Turns a run of entries into the bytes of a 7z archive, handed to a sink front to back. The
 * constructor sends 32 blank bytes, Header adds an item, Data adds to the last item's size and CRC
 * and passes the bytes to the compressor or straight on, and Finish ends the stream and sends the
 * header. Finish goes once, after the last entry, and the caller then puts the signature header
 * over the blank bytes. written_ ties the parts together: it gives the data's packed size and the
 * offsets of what follows.
 */
#include "depak/engine/formats/sevenzip/sevenzip_writer.h"

#include <archive_entry.h>
#include <string.h>

#include "depak/engine/formats/sevenzip/lzma2_blocks.h"
#include "depak/engine/formats/sevenzip/packed_header.h"
#include "depak/engine/names/utf8_text.h"
#include "depak/engine/system/entry_names.h"

namespace {

// Windows' attributes, and the bit that says the high 16 hold the Unix mode.
const uint32_t kReadOnly = 0x01;
const uint32_t kDirectory = 0x10;
const uint32_t kArchive = 0x20;
const uint32_t kUnixMode = 0x8000;

// Seconds from 1601, where Windows' file times start, to 1970.
const int64_t kSecondsTo1970 = 11644473600LL;

// text, valid UTF-8, as UTF-16LE (four-byte forms as surrogate pairs).
std::string Utf16LittleEndian(const char *text) {
  // The loop does not check continuation bytes, so a sequence cut short would carry it past the
  // terminator. Header tests the name before it calls this.
  std::string out;
  const unsigned char *at = reinterpret_cast<const unsigned char *>(text);
  auto put = [&](uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  while (*at) {
    uint32_t point = *at;
    int continuation = point < 0x80 ? 0 : point < 0xE0 ? 1 : point < 0xF0 ? 2 : 3;
    // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes.
    if (continuation > 0) point &= 0x3F >> continuation;
    ++at;
    for (int i = 0; i < continuation; ++i) point = point << 6 | (*at++ & 0x3F);
    if (point >= 0x10000) {
      // U+1F600 becomes 0xF600 here; its top ten bits give 0xD83D and its low ten 0xDE00.
      point -= 0x10000;
      put(0xD800 | point >> 10);
      put(0xDC00 | (point & 0x3FF));
    } else {
      put(point);
    }
  }
  return out;
}

SevenZipTime FileTime(bool set, int64_t seconds, long nanoseconds) {
  SevenZipTime time;
  // A time before 1601 stays undefined, as the sum below would be negative and wrap to a huge
  // unsigned value. The start of 1970 gives 116444736000000000.
  if (!set || seconds < -kSecondsTo1970) return time;
  time.defined = true;
  time.fileTime = static_cast<uint64_t>(seconds + kSecondsTo1970) * 10000000u +
                  static_cast<uint64_t>(nanoseconds > 0 ? nanoseconds / 100 : 0);
  return time;
}

uint32_t Attributes(unsigned mode, bool folder) {
  // A file of mode 0100644 (0x81A4) gets 0x81A48020. Read-only needs every write bit clear: 0444
  // gets it, 0644 does not.
  uint32_t attributes = kUnixMode | (folder ? kDirectory : kArchive) |
                        static_cast<uint32_t>(mode & 0xFFFF) << 16;
  if ((mode & 0222) == 0) attributes |= kReadOnly;
  return attributes;
}

}  // namespace

uint64_t SevenZipMemory(int level, int threads) {
  if (level == 0) return 0;
  // The header is packed once the data's encoders are gone.
  uint64_t data = Lzma2BlocksMemory(level, threads);
  uint64_t header = SevenZipHeaderPackingMemory();
  return data > header ? data : header;
}

SevenZipWriter::SevenZipWriter(int level, int threads, StreamCompressor::Sink sink)
    : sink_(std::move(sink)) {
  lzma_options_lzma options;
  // Where the level's options cannot be had the data is stored, so that the coder named in the
  // header and the presence of compressor_ agree.
  folder_.lzma2 = level != 0 && Lzma2OptionsForLevel(level, &options);
  if (folder_.lzma2)
    compressor_.reset(new Lzma2Blocks(options, threads, [this](const void *data, size_t size) {
      Put(data, size);
    }));
  std::string room(kSevenZipSignatureHeaderSize, '\0');
  // Sent past Put, so written_ stays 0 and counts from the end of the signature header, as the
  // format's offsets do.
  sink_(room.data(), room.size());
}

// Defined here, where Lzma2Blocks is a complete type, which the unique_ptr needs in order to
// delete it.
SevenZipWriter::~SevenZipWriter() = default;

void SevenZipWriter::Put(const void *data, size_t size) {
  written_ += size;
  sink_(data, size);
}

bool SevenZipWriter::Header(archive_entry *entry, std::string *problem) {
  const char *name = EntryPathname(entry);
  if (!name || !IsValidUtf8(name)) {
    *problem = "7z stores UTF-8 names only";
    return false;
  }
  SevenZipItem item;
  std::string path = name;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  item.utf16Name = Utf16LittleEndian(path.c_str());
  unsigned type = archive_entry_filetype(entry);
  item.folder = type == AE_IFDIR;
  item.attributes = Attributes(archive_entry_mode(entry), item.folder);
  // The modification time alone, as 7-Zip stores by default: the other two
  // cost 16 bytes a file of header, which packs them poorly.
  item.mtime = FileTime(archive_entry_mtime_is_set(entry), archive_entry_mtime(entry),
                        archive_entry_mtime_nsec(entry));
  // Added before any data comes, as Data works on items_.back().
  items_.push_back(item);
  takesData_ = type == AE_IFREG;
  const char *target = type == AE_IFLNK ? EntrySymlink(entry) : nullptr;
  if (target && *target) {
    // Opened for the target alone: Data refuses whatever the caller sends for the link afterwards.
    takesData_ = true;
    bool stored = Data(target, strlen(target), problem);
    takesData_ = false;
    return stored;
  }
  return true;
}

bool SevenZipWriter::Data(const void *data, size_t size, std::string *problem) {
  // Tested before takesData_, so an empty write is accepted for a folder too.
  if (size == 0) return true;
  if (!takesData_) {
    *problem = "data for an entry that holds none";
    return false;
  }
  SevenZipItem &item = items_.back();
  item.size += size;
  item.crc = SevenZipCrc(item.crc, data, size);
  if (compressor_)
    compressor_->Write(data, size);
  else
    Put(data, size);
  return true;
}

bool SevenZipWriter::Finish(std::string *signatureHeader, std::string *problem) {
  bool anyData = false;
  for (const SevenZipItem &item : items_) anyData = anyData || item.size > 0;
  // Without data there is no folder, and the compressor's empty stream is left out.
  if (anyData && compressor_ && !compressor_->Finish()) {
    *problem = "out of memory while compressing";
    return false;
  }
  if (compressor_ && !Lzma2DictionaryByte(compressor_->dictionarySize(), &folder_.dictionaryByte)) {
    *problem = "liblzma cannot describe its dictionary";
    return false;
  }
  // The threads' encoders let go of their memory before the header's starts.
  compressor_.reset();
  // Taken before the packed header is added to written_. With 1000 bytes of data and a packed
  // header of 200, packedSize and the pack position are 1000, and the small header starts at 1200.
  folder_.packedSize = written_;
  std::string header = SevenZipHeader(items_, folder_);
  PackedSevenZipHeader packed;
  if (!header.empty() && PackSevenZipHeader(header, written_, &packed)) {
    Put(packed.packed.data(), packed.packed.size());
    header.swap(packed.encodedHeader);
  }
  // Sent past Put, so written_ is still the offset of this header's first byte when the signature
  // header is made.
  sink_(header.data(), header.size());
  *signatureHeader = SevenZipSignatureHeader(header.empty() ? 0 : written_, header.size(),
                                             SevenZipCrc(0, header.data(), header.size()));
  return true;
}
