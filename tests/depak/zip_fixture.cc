/*
 * Builds a zip in memory and notes where its parts lie, so that a test can change one field
 * afterwards. Each entry's header and data go straight into the zip, while the central records
 * gather in a second string that is appended at the end. There is no zip64, so counts must fit 16
 * bits, and sizes and offsets 32.
 */
#include "tests/depak/zip_fixture.h"

#include <zlib.h>

namespace {

std::string RawDeflate(const std::string &data) {
  z_stream stream = {};
  // Negative window bits give a raw stream, without the zlib header and check sum that a zip entry
  // must not have.
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, a single call with Z_FINISH ends the stream and no loop is
  // needed. The bound needs the stream set up first.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void Put(std::string *bytes, int size, uint32_t value) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

}  // namespace

uint32_t GetZipField(const std::string &bytes, size_t at, int size) {
  uint32_t value = 0;
  // Goes from the highest byte down: 34 12 gives 0x1234. Without the unsigned cast, a byte of 0x80
  // or more would spread its sign over the upper bits.
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void SetZipField(std::string *bytes, size_t at, int size, uint32_t value) {
  // Overwrites without changing the length, so a layout stays valid after it.
  for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

std::string BuildZip(const std::vector<ZipFixtureEntry> &entries,
                     std::vector<ZipFixtureLayout> *layout, const std::string &comment) {
  std::string zip, central;
  std::vector<ZipFixtureLayout> places;
  for (const ZipFixtureEntry &entry : entries) {
    bool folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
    // The trailing bytes count in the compressed size, but not in the CRC or the size, which are
    // of entry.data alone.
    std::string packed = (entry.method == 8 ? RawDeflate(entry.data) : entry.data) + entry.trailing;
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()), entry.data.size()));
    uint16_t flags =
        static_cast<uint16_t>((entry.descriptor ? 0x0008 : 0) | (entry.utf8 ? 0x0800 : 0));
    ZipFixtureLayout place = {};
    place.local = zip.size();
    place.compressedSize = packed.size();
    Put(&zip, 4, 0x04034b50);
    Put(&zip, 2, 20);
    Put(&zip, 2, flags);
    Put(&zip, 2, entry.method);
    Put(&zip, 4, 0x5a210000);  // a time in 2025
    Put(&zip, 4, entry.descriptor ? 0 : crc);
    Put(&zip, 4, entry.descriptor ? 0 : static_cast<uint32_t>(packed.size()));
    Put(&zip, 4, entry.descriptor ? 0 : static_cast<uint32_t>(entry.data.size()));
    Put(&zip, 2, static_cast<uint32_t>(entry.name.size()));
    Put(&zip, 2, 0);
    zip += entry.name;
    place.data = zip.size();
    zip += packed;
    place.descriptor = zip.size();
    if (entry.descriptor) {
      // The signature takes 4 bytes, so the CRC is at 4, the compressed size at 8 and the size at
      // 12 from place.descriptor.
      Put(&zip, 4, 0x08074b50);
      Put(&zip, 4, crc);
      Put(&zip, 4, static_cast<uint32_t>(packed.size()));
      Put(&zip, 4, static_cast<uint32_t>(entry.data.size()));
    }
    place.central = central.size();  // from the directory's start, until it is placed
    Put(&central, 4, 0x02014b50);
    Put(&central, 2, static_cast<uint32_t>(entry.system) << 8 | 20);
    Put(&central, 2, 20);
    Put(&central, 2, flags);
    Put(&central, 2, entry.method);
    Put(&central, 4, 0x5a210000);
    Put(&central, 4, crc);
    Put(&central, 4, static_cast<uint32_t>(packed.size()));
    Put(&central, 4, static_cast<uint32_t>(entry.data.size()));
    Put(&central, 2, static_cast<uint32_t>(entry.name.size()));
    Put(&central, 2, 0);
    Put(&central, 2, 0);
    Put(&central, 2, 0);
    Put(&central, 2, 0);
    // Unix keeps the mode in the upper half; DOS and Windows their attributes below.
    Put(&central, 4,
        entry.system == 3 ? (folder ? 040755u : 0100644u) << 16 : (folder ? 0x10u : 0x20u));
    Put(&central, 4, static_cast<uint32_t>(place.local));
    central += entry.name;
    places.push_back(place);
  }
  size_t directory = zip.size();
  // Known only once all entries are written: after one stored entry "a" holding 2 bytes, the
  // directory starts at 30 + 1 + 2 = 33, and its record's place goes from 0 to 33.
  for (ZipFixtureLayout &place : places) place.central += directory;
  zip += central;
  Put(&zip, 4, 0x06054b50);
  Put(&zip, 4, 0);
  // The count is written twice, for this disk and for all disks, which are the same here.
  Put(&zip, 2, static_cast<uint32_t>(entries.size()));
  Put(&zip, 2, static_cast<uint32_t>(entries.size()));
  Put(&zip, 4, static_cast<uint32_t>(central.size()));
  Put(&zip, 4, static_cast<uint32_t>(directory));
  Put(&zip, 2, static_cast<uint32_t>(comment.size()));
  zip += comment;
  if (layout) *layout = places;
  return zip;
}
