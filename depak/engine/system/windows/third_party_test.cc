// The cross-built libarchive and its compressors, as the engine links them:
// each write format and filter makes an archive in memory that reads back
// with the same name and bytes; a zip stores the name as UTF-8. Names are
// given as wide text, libarchive's own form on Windows, so that no code page
// is involved.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 日本/été-€.txt, which no single-byte code page holds.
const wchar_t kName[] = L"\u65E5\u672C/\u00E9t\u00E9-\u20AC.txt";
const char kNameUtf8[] = "\xE6\x97\xA5\xE6\x9C\xAC/\xC3\xA9t\xC3\xA9-\xE2\x82\xAC.txt";

// The tar writer of this libarchive wants every name in the ANSI code page
// on Windows, so its cases (which are here for the compressors) take a name
// that any code page holds.
const wchar_t kPlainName[] = L"folder/plain.txt";

struct FormatCase {
  const char *label;
  int format;
  int filter;
  const wchar_t *name;
};

std::string Contents() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

std::vector<char> WriteArchive(const FormatCase &c, const std::string &contents) {
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive *writer = archive_write_new();
  EXPECT_EQ(ARCHIVE_OK, archive_write_set_format(writer, c.format));
  EXPECT_EQ(ARCHIVE_OK, archive_write_add_filter(writer, c.filter)) << archive_error_string(writer);
  if (c.format == ARCHIVE_FORMAT_ZIP) {
    EXPECT_EQ(ARCHIVE_OK, archive_write_set_format_option(writer, "zip", "hdrcharset", "UTF-8"));
  }
  EXPECT_EQ(ARCHIVE_OK, archive_write_open_memory(writer, buffer.data(), buffer.size(), &used));
  archive_entry *entry = archive_entry_new();
  archive_entry_copy_pathname_w(entry, c.name);
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
  EXPECT_EQ(ARCHIVE_OK, archive_write_header(writer, entry)) << archive_error_string(writer);
  EXPECT_EQ(static_cast<la_ssize_t>(contents.size()),
            archive_write_data(writer, contents.data(), contents.size()));
  archive_entry_free(entry);
  EXPECT_EQ(ARCHIVE_OK, archive_write_close(writer)) << archive_error_string(writer);
  archive_write_free(writer);
  buffer.resize(used);
  return buffer;
}

TEST(ThirdPartyTest, EachFormatAndFilterReadsBackItsNameAndBytes) {
  const FormatCase cases[] = {
      {"zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, kName},
      {"7z", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE, kName},
      {"tar.gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP, kPlainName},
      {"tar.bz2", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_BZIP2, kPlainName},
      {"tar.xz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_XZ, kPlainName},
      {"tar.zst", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_ZSTD, kPlainName},
  };
  const std::string contents = Contents();
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<char> bytes = WriteArchive(c, contents);
    ASSERT_FALSE(bytes.empty());
    // Compressed, so the compressor really ran.
    EXPECT_LT(bytes.size(), contents.size() / 2);

    archive *reader = archive_read_new();
    archive_read_support_format_all(reader);
    archive_read_support_filter_all(reader);
    ASSERT_EQ(ARCHIVE_OK, archive_read_open_memory(reader, bytes.data(), bytes.size()));
    archive_entry *entry = nullptr;
    ASSERT_EQ(ARCHIVE_OK, archive_read_next_header(reader, &entry)) << archive_error_string(reader);
    EXPECT_EQ(c.filter, archive_filter_code(reader, 0));
    const wchar_t *name = archive_entry_pathname_w(entry);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(std::wstring(c.name), name);
    std::string read(contents.size() + 1, '\0');
    la_ssize_t done = archive_read_data(reader, &read[0], read.size());
    ASSERT_EQ(static_cast<la_ssize_t>(contents.size()), done) << archive_error_string(reader);
    read.resize(static_cast<size_t>(done));
    EXPECT_EQ(contents, read);
    EXPECT_EQ(ARCHIVE_EOF, archive_read_next_header(reader, &entry));
    archive_read_free(reader);
  }
}

TEST(ThirdPartyTest, AZipStoresTheNameAsUtf8WithItsFlag) {
  std::vector<char> bytes =
      WriteArchive({"zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, kName}, "x");
  ASSERT_GT(bytes.size(), 30u);
  // The local header: its signature, then bit 11 of the flags, then the name at 30.
  EXPECT_EQ(std::string("PK\x03\x04"), std::string(bytes.data(), 4));
  EXPECT_NE(0, bytes[7] & 0x08) << "the UTF-8 flag is not set";
  const size_t length = sizeof kNameUtf8 - 1;
  EXPECT_EQ(std::string(kNameUtf8), std::string(bytes.data() + 30, length));
}

}  // namespace
