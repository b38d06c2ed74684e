// Names beyond ASCII cross between the systems unchanged: archives that Linux
// tools and our Linux library make extract with the same names through the
// library under test (in the Wine suites, our Windows DEPAK.DLL, whose files
// are seen here from the Linux side of drive Z:), and what it makes reads
// back with Linux's bsdtar, unzip, Python and our Linux library byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Japanese and accented names, in names and folders, as UTF-8.
FileTree NamesTree() {
  return {
      {"日本/", ""},
      {"日本/ファイル.txt", "file\n"},
      // 表 ends in the byte of a backslash in code page 932.
      {"日本/表.bin", MixedBytes(3000, 5)},
      {"café ñandú.txt", "accented\n"},
      {"résumés/", ""},
      {"résumés/Ångström.md", "# Å\n"},
      {"plain.txt", "ascii\n"},
  };
}

class CrossSystemNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("names").c_str(), 0755));
    MakeTree(dir_.Join("names"), NamesTree());
    expected_ = UnderFolder("names", NamesTree());
  }

  // A Linux tool in a UTF-8 locale, so that it takes the names as UTF-8.
  ProcessResult Tool(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/env", "LC_ALL=C.UTF-8"});
    return RunTool(dir_, argv);
  }

  FileTree ExtractedByTool(std::vector<std::string> argv, const std::string &folder) {
    argv.insert(argv.begin(), {"/usr/bin/env", "LC_ALL=C.UTF-8"});
    return ::ExtractedByTool(dir_, argv, folder);
  }

  ScopedTempDir dir_;
  FileTree expected_;
};

TEST_F(CrossSystemNamesTest, ArchivesMadeOnLinuxExtractWithTheSameNames) {
  const struct {
    const char *archive;
    std::vector<std::string> make;  // empty: our Linux library
  } makers[] = {
      {"ours.zip", {}},
      {"ours.tar.gz", {}},
      {"ours.7z", {}},
      {"bsdtar.tar", {"/usr/bin/bsdtar", "-cf", "bsdtar.tar", "names"}},
      {"bsdtar.zip", {"/usr/bin/bsdtar", "--format", "zip", "-cf", "bsdtar.zip", "names"}},
      // Info-ZIP keeps the UTF-8 name in its Unicode path field.
      {"infozip.zip", {"/usr/bin/zip", "-qr", "infozip.zip", "names"}},
  };
  for (const auto &maker : makers) {
    SCOPED_TRACE(maker.archive);
    if (maker.make.empty()) {
      DePakResult made = RunLinuxDePak(dir_, {"a", maker.archive, "names"});
      ASSERT_EQ(0, made.exitStatus) << made.report;
    } else {
      Tool(maker.make);
    }
    std::string out = std::string("out-") + maker.archive;
    DePakResult extracted = RunDePak(dir_, {"x", maker.archive, "-o", out});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
    EXPECT_EQ(expected_, ReadTree(dir_.Join(out)));
  }
}

// Under Wine the command line reaches ovak.exe in code page 932, where the
// second byte of 表 is a backslash's; the names must still be the files'.
TEST_F(CrossSystemNamesTest, JapaneseNamesPassOnTheCommandLineOfAJapaneseSystem) {
  const std::string table = "日本/表.bin", file = "日本/ファイル.txt";
  DePakResult added =
      RunDePak(dir_, {"a", "japanese.zip", "names/" + table, "names/" + file}, OnJapaneseSystem());
  ASSERT_EQ(0, added.exitStatus) << added.report;
  EXPECT_TRUE(HasLine(added.report, "added: names/" + table)) << added.report;
  DePakResult extracted =
      RunDePak(dir_, {"x", "japanese.zip", "-o", "out", "names/日本/表*"}, OnJapaneseSystem());
  ASSERT_EQ(0, extracted.exitStatus) << extracted.report;
  EXPECT_TRUE(HasLine(extracted.report, "extracted: names/" + table)) << extracted.report;
  EXPECT_EQ(
      (FileTree{
          {"names/", ""}, {"names/日本/", ""}, {"names/" + table, expected_["names/" + table]}}),
      ReadTree(dir_.Join("out")));
  DePakResult onLinux = RunLinuxDePak(dir_, {"x", "japanese.zip", "-o", "linux"});
  ASSERT_EQ(0, onLinux.exitStatus) << onLinux.report;
  EXPECT_EQ((FileTree{{"names/", ""},
                      {"names/日本/", ""},
                      {"names/" + table, expected_["names/" + table]},
                      {"names/" + file, expected_["names/" + file]}}),
            ReadTree(dir_.Join("linux")));
}

// Prints, for each entry, whether its name is marked UTF-8 (flag bit 11) and the name.
const char kZipNames[] = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(int(bool(i.flag_bits & 0x800)), i.filename, sep='\t')
)";

TEST_F(CrossSystemNamesTest, ArchivesItMakesReadBackOnLinuxByteForByte) {
  // On Windows tar holds only names of the system's code page (libarchive
  // writes its headers so), here 1252's accented ones; zip and 7z hold any.
  const FileTree accented = {{"names/", ""},
                             {"names/café ñandú.txt", expected_["names/café ñandú.txt"]},
                             {"names/résumés/", ""},
                             {"names/résumés/Ångström.md", expected_["names/résumés/Ångström.md"]}};
  struct Made {
    const char *archive;
    std::vector<std::string> packed;
    const FileTree &tree;
  };
  const Made cases[] = {
      {"made.zip", {"names"}, expected_},
      {"made.7z", {"names"}, expected_},
      {"made.tar", {"'names/café ñandú.txt'", "names/résumés"}, accented},
      {"made.tar.xz", {"'names/café ñandú.txt'", "names/résumés"}, accented},
  };
  for (const Made &c : cases) {
    SCOPED_TRACE(c.archive);
    std::vector<std::string> args = {"a", c.archive};
    args.insert(args.end(), c.packed.begin(), c.packed.end());
    DePakResult made = RunDePak(dir_, args);
    ASSERT_EQ(0, made.exitStatus) << made.report;
    EXPECT_EQ(c.tree,
              ExtractedByTool({"/usr/bin/bsdtar", "-xf", c.archive, "-C", "bsdtar"}, "bsdtar"));
    std::string ours = std::string("linux-") + c.archive;
    DePakResult extracted = RunLinuxDePak(dir_, {"x", c.archive, "-o", ours});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
    EXPECT_EQ(c.tree, ReadTree(dir_.Join(ours)));
    Tool({"/bin/rm", "-rf", "bsdtar"});
  }
  EXPECT_EQ(expected_,
            ExtractedByTool({"/usr/bin/unzip", "-q", "made.zip", "-d", "unzipped"}, "unzipped"));
  // Every name beyond ASCII carries zip's UTF-8 flag, so any reader takes it as UTF-8.
  std::istringstream lines(Tool({"/usr/bin/python3", "-c", kZipNames, "made.zip"}).standardOutput);
  FileTree listed;
  for (std::string line; std::getline(lines, line);) {
    std::string name = line.substr(2);
    bool ascii = true;
    for (unsigned char byte : name) ascii &= byte < 0x80;
    EXPECT_TRUE(ascii || line[0] == '1') << name << " is not marked UTF-8";
    listed[name] = expected_[name];
  }
  EXPECT_EQ(expected_, listed);
}

}  // namespace
