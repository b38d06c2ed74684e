// Damage that only a check sum or the end of a stream shows: a tar.gz whose
// members' CRC32 or length do not match (one member, several, our parallel
// gzip), compressed streams and tars cut short, and compressions that need a
// program that is not there. None of them may pass as whole.
#include <archive.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// One gzip member of data, as gzip writes it.
std::string GzipMember(const std::string &data) {
  z_stream stream = {};
  EXPECT_EQ(Z_OK, deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The member's trailer: its CRC32 (4 bytes) and its length (4 bytes).
std::string WithByteFlipped(std::string bytes, size_t fromEnd) {
  bytes[bytes.size() - fromEnd] = static_cast<char>(bytes[bytes.size() - fromEnd] ^ 0x5a);
  return bytes;
}

// A report line that calls the archive itself damaged.
bool NamesDamagedArchive(const std::string &report, const std::string &archive) {
  return report.find("damaged archive: " + archive + " (") != std::string::npos ||
         report.find("cannot read past the damage in: " + archive + "\n") != std::string::npos;
}

class StreamDamageTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Join("one.bin"), MixedBytes(200 * 1024, 3));
    WriteFile(dir_.Join("two.bin"), MixedBytes(300 * 1024, 4));
  }

  std::string Bytes(const std::string &name) {
    std::string bytes;
    EXPECT_TRUE(ReadFile(dir_.Join(name), &bytes)) << name;
    return bytes;
  }

  // t, x and e answer damage naming the archive, and DePakCheckArchive's full
  // check says it is unreadable, while its quick one may still read the headers.
  void ExpectDamaged(const std::string &archive) {
    SCOPED_TRACE(archive);
    DePakResult tested = RunDePak(dir_, {"t", archive});
    EXPECT_EQ(kDepakDamagedArchive, tested.exitStatus) << tested.report;
    EXPECT_TRUE(NamesDamagedArchive(tested.report, archive)) << tested.report;
    for (const char *letter : {"x", "e"}) {
      DePakResult extracted = RunDePak(dir_, {letter, archive, "-o", std::string("out-") + letter});
      EXPECT_EQ(kDepakDamagedArchive, extracted.exitStatus) << letter << "\n" << extracted.report;
    }
    EXPECT_EQ(0, RunCheckArchive(dir_, archive, "1"));
  }

  ScopedTempDir dir_;
};

TEST_F(StreamDamageTest, AGzipTrailerThatDisagreesIsDamage) {
  ASSERT_EQ(kDepakOk,
            RunDePak(dir_, {"a", "-mt1", "single.tar.gz", "one.bin", "two.bin"}).exitStatus);
  // Our parallel gzip: one member of several blocks deflated in threads.
  ASSERT_EQ(
      kDepakOk,
      RunDePak(dir_, {"a", "-mt4", "-m1", "parallel.tar.gz", "one.bin", "two.bin"}).exitStatus);
  // Two members, the tar split between them at a block's edge.
  std::string tar = Bytes("single.tar.gz");
  ASSERT_EQ(kDepakOk, RunDePak(dir_, {"a", "plain.tar", "one.bin", "two.bin"}).exitStatus);
  std::string plain = Bytes("plain.tar");
  std::string first = GzipMember(plain.substr(0, 512 * 100));
  std::string second = GzipMember(plain.substr(512 * 100));
  WriteFile(dir_.Join("members.tar.gz"), first + second);
  ASSERT_EQ(kDepakOk, RunDePak(dir_, {"t", "members.tar.gz"}).exitStatus);

  struct Row {
    const char *name;
    std::string bytes;
  };
  const Row rows[] = {
      {"single-crc.tar.gz", WithByteFlipped(tar, 8)},
      {"single-size.tar.gz", WithByteFlipped(tar, 1)},
      {"parallel-crc.tar.gz", WithByteFlipped(Bytes("parallel.tar.gz"), 6)},
      {"parallel-size.tar.gz", WithByteFlipped(Bytes("parallel.tar.gz"), 3)},
      {"first-member-crc.tar.gz", WithByteFlipped(first, 7) + second},
      {"first-member-size.tar.gz", WithByteFlipped(first, 2) + second},
      {"last-member-crc.tar.gz", first + WithByteFlipped(second, 5)},
  };
  for (const Row &row : rows) {
    WriteFile(dir_.Join(row.name), row.bytes);
    ExpectDamaged(row.name);
  }
  // gzip agrees that each is damaged, and that the undamaged ones are whole.
  for (const char *whole : {"single.tar.gz", "parallel.tar.gz", "members.tar.gz"}) {
    EXPECT_EQ(0, RunTool(dir_, {"/usr/bin/gzip", "-t", whole}).exitStatus) << whole;
    EXPECT_EQ(1, RunCheckArchive(dir_, whole, "1")) << whole;
  }
  ProcessOptions here;
  here.workingDirectory = dir_.path();
  for (const Row &row : rows)
    EXPECT_NE(0, RunProcess({"/usr/bin/gzip", "-t", row.name}, here).exitStatus) << row.name;
}

// A mismatch shows at its member's end: the file being written then is not
// kept, the files of the members before it, whose trailers agreed, are.
TEST_F(StreamDamageTest, TheFileBeingWrittenWhenATrailerDisagreesIsNotKept) {
  ASSERT_EQ(kDepakOk, RunDePak(dir_, {"a", "plain.tar", "one.bin", "two.bin"}).exitStatus);
  std::string plain = Bytes("plain.tar");
  // The second member begins at two.bin's data and ends after the tar's end.
  size_t cut = 512 + 200 * 1024 + 512;
  WriteFile(dir_.Join("mid.tar.gz"),
            GzipMember(plain.substr(0, cut)) + WithByteFlipped(GzipMember(plain.substr(cut)), 8));
  for (const char *letter : {"x", "e"}) {
    std::string out = std::string("out-") + letter;
    DePakResult extracted = RunDePak(dir_, {letter, "mid.tar.gz", "-o", out});
    EXPECT_EQ(kDepakDamagedArchive, extracted.exitStatus) << extracted.report;
    EXPECT_NE(std::string::npos, extracted.report.find("damaged entry: two.bin"))
        << extracted.report;
    FileTree made = ReadTree(dir_.Join(out));
    ASSERT_EQ(1u, made.size()) << extracted.report;
    EXPECT_TRUE(made["one.bin"] == MixedBytes(200 * 1024, 3));
  }
}

// Files kept as they are on the disk have their data passed over, which
// still inflates it: the damage met there is named for what it is.
TEST_F(StreamDamageTest, DamagePassedOverForKeptFilesSaysWhatItIs) {
  ASSERT_EQ(kDepakOk,
            RunDePak(dir_, {"a", "-mt1", "whole.tar.gz", "one.bin", "two.bin"}).exitStatus);
  WriteFile(dir_.Join("crc.tar.gz"), WithByteFlipped(Bytes("whole.tar.gz"), 8));
  ASSERT_EQ(kDepakOk, RunDePak(dir_, {"x", "whole.tar.gz", "-o", "out"}).exitStatus);
  DePakResult kept = RunDePak(dir_, {"x", "crc.tar.gz", "-o", "out"});
  EXPECT_EQ(kDepakDamagedArchive, kept.exitStatus) << kept.report;
  EXPECT_TRUE(HasLine(kept.report, "kept existing file: two.bin")) << kept.report;
  EXPECT_TRUE(HasLine(kept.report,
                      "damaged archive: crc.tar.gz (damaged gzip data: incorrect data check)"))
      << kept.report;
}

TEST_F(StreamDamageTest, ACutCompressedStreamIsDamageNotAnUnknownFormat) {
  for (const char *suffix : {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}) {
    std::string whole = std::string("whole") + suffix;
    ASSERT_EQ(kDepakOk, RunDePak(dir_, {"a", whole, "one.bin"}).exitStatus) << suffix;
    std::string bytes = Bytes(whole);
    // Cut before the first header is whole, and half way.
    for (size_t size : {static_cast<size_t>(40), bytes.size() / 2}) {
      std::string cut = "cut-" + std::to_string(size) + suffix;
      WriteFile(dir_.Join(cut), bytes.substr(0, size));
      DePakResult tested = RunDePak(dir_, {"t", cut});
      EXPECT_EQ(kDepakDamagedArchive, tested.exitStatus) << cut << "\n" << tested.report;
      EXPECT_EQ(0, RunCheckArchive(dir_, cut, "1")) << cut;
    }
  }
}

TEST_F(StreamDamageTest, ACompressionWhoseProgramIsMissingNamesTheProgram) {
  struct Row {
    const char *archive;
    std::string magic;
    const char *program;
  };
  const Row rows[] = {
      {"a.tar.lzo", std::string("\x89LZO\0\r\n\x1a\n\x10\x30\x20\xa0\x09\x40\x01\x05", 17), "lzop"},
      {"a.tar.lrz", std::string("LRZI\0\x06", 6), "lrzip"},
      {"a.tar.grz", std::string("GRZipII\0\x02\x04:)", 12), "grzip"},
  };
  // No program on the path: the test does not depend on what this machine has.
  ProcessOptions noPrograms;
  if (!DePakUnderWine()) noPrograms.environment.push_back("PATH=" + dir_.Join("no-programs"));
  for (const Row &row : rows) {
    WriteFile(dir_.Join(row.archive), row.magic + std::string(200, '\0'));
    DePakResult listed = RunDePak(dir_, {"l", row.archive}, noPrograms);
    EXPECT_EQ(kDepakNeedsProgram, listed.exitStatus) << listed.report;
    EXPECT_NE(std::string::npos, listed.report.find(std::string("needs the program ") +
                                                    row.program + ", which is not installed"))
        << listed.report;
  }
}

// uuencoded, as uuencode writes it: lines of 45 bytes.
std::string Uuencoded(const std::string &data) {
  std::string out = "begin 644 cut.tar\n";
  auto code = [](unsigned value) { return static_cast<char>(value == 0 ? '`' : value + 32); };
  for (size_t at = 0; at < data.size(); at += 45) {
    std::string line = data.substr(at, 45);
    out += code(static_cast<unsigned>(line.size()));
    line.resize((line.size() + 2) / 3 * 3, '\0');
    for (size_t i = 0; i < line.size(); i += 3) {
      unsigned group = (static_cast<unsigned char>(line[i]) << 16) |
                       (static_cast<unsigned char>(line[i + 1]) << 8) |
                       static_cast<unsigned char>(line[i + 2]);
      for (int shift = 18; shift >= 0; shift -= 6) out += code((group >> shift) & 63);
    }
    out += '\n';
  }
  return out + "`\nend\n";
}

TEST_F(StreamDamageTest, ATarCutInsideAHeaderIsDamage) {
  const std::vector<FixtureEntry> entries = {
      {FixtureEntry::kFile, "first.txt", "first\n"},
      {FixtureEntry::kFile, "second.txt", std::string(3000, 's')},
  };
  struct Row {
    const char *name;
    int format;
  };
  const Row rows[] = {
      {"v7", ARCHIVE_FORMAT_TAR},
      {"ustar", ARCHIVE_FORMAT_TAR_USTAR},
      {"gnu", ARCHIVE_FORMAT_TAR_GNUTAR},
      {"pax", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED},
  };
  for (const Row &row : rows) {
    std::string whole = std::string("whole-") + row.name + ".tar";
    WriteArchiveFixture(dir_.Join(whole), row.format, entries);
    // The first entry's header and data, then 100 bytes of the second's header.
    std::string cut = Bytes(whole).substr(0, 1024 + 100);
    std::string plain = std::string("cut-") + row.name + ".tar";
    std::string encoded = std::string("cut-") + row.name + ".tar.uu";
    WriteFile(dir_.Join(plain), cut);
    WriteFile(dir_.Join(encoded), Uuencoded(cut));
    for (const std::string &archive : {plain, encoded}) {
      SCOPED_TRACE(archive);
      DePakResult tested = RunDePak(dir_, {"t", archive});
      EXPECT_EQ(kDepakDamagedArchive, tested.exitStatus) << tested.report;
      DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", "out-" + archive});
      EXPECT_EQ(kDepakDamagedArchive, extracted.exitStatus) << extracted.report;
      EXPECT_EQ((FileTree{{"first.txt", "first\n"}}), ReadTree(dir_.Join("out-" + archive)));
      EXPECT_EQ(0, RunCheckArchive(dir_, archive, "1"));
    }
  }
}

}  // namespace
