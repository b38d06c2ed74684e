/*
 * Makes the entries of a small zip and a table of ways to damage it. BuildZip turns the entries
 * into bytes and a layout with one item for each; a damage then changes a copy of those bytes in
 * place, finding its entry in the layout by kA to kD.
 */
#include "tests/depak/zip_damages.h"

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"

namespace {

// A field of the local header and the central record set alike.
void SetBoth(std::string *bytes, const ZipFixtureLayout &place, size_t local, size_t central,
             int size, uint32_t value) {
  // Both places count from the start of the zip. Writing one value to both keeps the two headers
  // in agreement, so a case tests the value itself and not a mismatch.
  SetZipField(bytes, place.local + local, size, value);
  SetZipField(bytes, place.central + central, size, value);
}

}  // namespace

ZipFixtureEntry Entry(const std::string &name, const std::string &data, uint16_t method,
                      bool descriptor) {
  ZipFixtureEntry entry;
  entry.name = name;
  entry.data = data;
  entry.method = method;
  entry.descriptor = descriptor;
  return entry;
}

std::vector<ZipFixtureEntry> SampleZipEntries() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a text file\n";
  // kA to kD are positions in this list, so an entry put before docs/d.txt would send damages to
  // the wrong one. The damages also need b.bin stored and c.txt with its descriptor.
  return {
      Entry("docs/", "", 0),
      Entry("docs/a.txt", text, 8),
      Entry("docs/b.bin", MixedBytes(3000, 7), 0),
      Entry("docs/c.txt", text + "with a descriptor\n", 8, true),
      Entry("docs/d.txt", text.substr(100) + MixedBytes(2000, 3), 8),
      Entry("empty.txt", "", 0),
  };
}

// The changed name skips the 30 fixed bytes of the local header and the 5 of "docs/", so
// docs/a.txt becomes docs/z.txt. Cutting the archive in c.txt's data also takes away the whole
// central directory, which comes last.
std::vector<ZipDamage> ZipDamages() {
  return {
      {"a CRC flipped in a central record",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kA].central + kCentralCrc] ^= 1;
         (*b)[l[kA].local + kLocalCrc] ^= 1;
       },
       kDepakDamagedArchive},
      // libarchive warns, and checks the data against the local header's CRC.
      {"a CRC flipped in the central record alone",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kD].central + kCentralCrc] ^= 1;
       },
       0},
      {"a deflated byte flipped",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kA].data + l[kA].compressedSize / 2] ^= 0x55;
       },
       kDepakDamagedArchive},
      {"a stored byte flipped",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) { (*b)[l[kB].data + 5] ^= 0x55; },
       kDepakDamagedArchive},
      {"a data descriptor with another CRC",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kC].descriptor + 4] ^= 1;
       },
       0},
      {"a data descriptor with another size",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kC].descriptor + 12] ^= 1;
       },
       0},
      {"a local header with another method",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         SetZipField(b, l[kD].local + kLocalMethod, 2, 0);
       },
       kDepakDamagedArchive},
      {"a local header with another size",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kA].local + kLocalSize] ^= 1;
       },
       kDepakDamagedArchive},
      {"a local header with another name",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kA].local + 30 + 5] = 'z';
       },
       0},
      {"a local header with the descriptor flag",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         (*b)[l[kD].local + kLocalFlags] |= 0x08;
       },
       0},
      {"deflated data cut short",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         // The bytes stay where they are; the entry just ends 9 bytes early by its headers, before
         // the end of its deflate stream. The compressed size must be above 9, or the subtraction
         // wraps.
         SetBoth(b, l[kA], kLocalCompressedSize, kCentralCompressedSize, 4,
                 static_cast<uint32_t>(l[kA].compressedSize - 9));
       },
       kDepakDamagedArchive},
      {"data that runs into the next record",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         // b.bin's 3000 bytes become 3040: the 40 more are exactly c.txt's local header, 30 bytes
         // and a name of 10.
         SetBoth(b, l[kB], kLocalCompressedSize, kCentralCompressedSize, 4,
                 static_cast<uint32_t>(l[kB].compressedSize + 40));
       },
       kDepakDamagedArchive},
      {"a method that is neither stored nor deflated",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         SetBoth(b, l[kD], kLocalMethod, kCentralMethod, 2, 12);
       },
       kDepakDamagedArchive},
      {"an encrypted entry",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         // This replaces the whole field, which loses nothing as d.txt has no other flag set. Its
         // data is not encrypted.
         SetBoth(b, l[kD], kLocalFlags, kCentralFlags, 2, 1);
       },
       kDepakPasswordNeeded},
      {"two records of one local header",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) {
         // The offset becomes 35, past the folder's header of 30 bytes and its name of 5. d.txt's
         // own header and data stay, with no record pointing at them.
         SetZipField(b, l[kD].central + kCentralLocalOffset, 4, static_cast<uint32_t>(l[kA].local));
       },
       0},
      {"the archive cut in its middle",
       [](std::string *b, const std::vector<ZipFixtureLayout> &l) { b->resize(l[kC].data + 20); },
       kDepakDamagedArchive},
  };
}
