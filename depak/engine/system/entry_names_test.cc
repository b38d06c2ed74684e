// Entry names pass as UTF-8 through the name seam, and the writer's formats
// store them so that they read back the same on any system (zip with its
// UTF-8 flag).
#include "depak/engine/system/entry_names.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "depak/engine/system/thread_locale.h"

namespace {

// Japanese, accented Latin and a character beyond the Basic Multilingual
// Plane (a surrogate pair in UTF-16).
const char kName[] = "\xe6\x97\xa5\xe6\x9c\xac/caf\xc3\xa9 \xf0\x9f\x93\xa6.txt";
const char kTarget[] = "../\xe6\x97\xa5\xe6\x9c\xac/\xc3\xa9t\xc3\xa9";

struct ArchiveDeleter {
  void operator()(archive *a) const { archive_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry *e) const { archive_entry_free(e); }
};
using ArchivePointer = std::unique_ptr<archive, ArchiveDeleter>;
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

TEST(EntryNamesTest, NamesAndLinkTargetsComeBackAsSet) {
  EntryPointer entry(archive_entry_new());
  SetEntryPathname(entry.get(), kName);
  SetEntrySymlink(entry.get(), kTarget);
  ASSERT_NE(nullptr, EntryPathname(entry.get()));
  EXPECT_STREQ(kName, EntryPathname(entry.get()));
  ASSERT_NE(nullptr, EntrySymlink(entry.get()));
  EXPECT_STREQ(kTarget, EntrySymlink(entry.get()));
  EXPECT_EQ(nullptr, EntryHardlink(entry.get()));
}

// Whether tar takes every name: on Windows, libarchive 3.6's pax writer
// wants each name in the ANSI code page as well, and refuses the rest.
#ifdef _WIN32
const bool kTarTakesEveryName = false;
#else
const bool kTarTakesEveryName = true;
#endif

// Writes one empty file entry named kName in format, in memory, with the
// engine's charset choice for names (StoreNamesAsUtf8); empty when the
// format refused the name.
std::vector<char> ArchiveWithName(int format) {
  std::vector<char> bytes(64 * 1024);
  size_t used = 0;
  ArchivePointer writer(archive_write_new());
  EXPECT_EQ(ARCHIVE_OK, archive_write_set_format(writer.get(), format));
  EXPECT_TRUE(StoreNamesAsUtf8(writer.get(), format));
  EXPECT_EQ(ARCHIVE_OK, archive_write_open_memory(writer.get(), bytes.data(), bytes.size(), &used));
  EntryPointer entry(archive_entry_new());
  SetEntryPathname(entry.get(), kName);
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), 0);
  int written = archive_write_header(writer.get(), entry.get());
  bool mayRefuse = !kTarTakesEveryName && format == ARCHIVE_FORMAT_TAR_PAX_RESTRICTED;
  if (written != ARCHIVE_OK && mayRefuse) return {};
  EXPECT_EQ(ARCHIVE_OK, written) << archive_error_string(writer.get());
  EXPECT_EQ(ARCHIVE_OK, archive_write_close(writer.get()));
  bytes.resize(used);
  return bytes;
}

// A name is stored so that it reads back the same, or (tar on Windows, see
// above) refused: never changed.
TEST(EntryNamesTest, EveryWriteFormatStoresTheNameSoThatItReadsBackTheSame) {
  // As the engine runs: in its own character set (thread_locale.h).
  ScopedThreadLocale text(ThreadCharset::kEngineText);
  for (int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP, ARCHIVE_FORMAT_TAR_PAX_RESTRICTED}) {
    SCOPED_TRACE(format);
    std::vector<char> bytes = ArchiveWithName(format);
    if (bytes.empty() && !kTarTakesEveryName && format == ARCHIVE_FORMAT_TAR_PAX_RESTRICTED)
      continue;
    ASSERT_FALSE(bytes.empty());
    ArchivePointer reader(archive_read_new());
    archive_read_support_format_all(reader.get());
    ASSERT_EQ(ARCHIVE_OK, archive_read_open_memory(reader.get(), bytes.data(), bytes.size()));
    archive_entry *entry = nullptr;
    ASSERT_EQ(ARCHIVE_OK, archive_read_next_header(reader.get(), &entry));
    ASSERT_NE(nullptr, EntryPathname(entry));
    EXPECT_STREQ(kName, EntryPathname(entry));
  }
}

// The bytes of the name in the zip itself are UTF-8, and bit 11 of the local
// header's flags says so: what other systems' tools go by.
TEST(EntryNamesTest, AZipStoresTheNameAsUtf8BytesWithItsFlag) {
  ScopedThreadLocale text(ThreadCharset::kEngineText);
  std::vector<char> bytes = ArchiveWithName(ARCHIVE_FORMAT_ZIP);
  ASSERT_GT(bytes.size(), 30u + strlen(kName));
  ASSERT_EQ(0, memcmp(bytes.data(), "PK\x03\x04", 4));
  unsigned flags = static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8;
  EXPECT_NE(0u, flags & 0x0800) << "no UTF-8 flag";
  size_t nameLength = static_cast<unsigned char>(bytes[26]) | static_cast<unsigned char>(bytes[27])
                                                                  << 8;
  EXPECT_EQ(std::string(kName), std::string(bytes.data() + 30, nameLength));
}

}  // namespace
