// Archives we write read back right with bsdtar and unzip, and archives they
// write read back right with us: the extracted bytes are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Compares whole trees of names and bytes, so a file that is missing, extra or changed on either
// side fails. SetUp writes the sample under "tree" and puts the same contents, with "tree/" before
// each name, into expected_.
class OtherToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("tree").c_str(), 0755));
    MakeTree(dir_.Join("tree"), SampleTree());
    expected_ = {{"tree/", ""}};
    for (const auto &item : SampleTree()) expected_["tree/" + item.first] = item.second;
  }

  // Runs the other program in the test folder. The tests do not look at its exit status; a tool
  // that failed shows up in the listing or tree compared afterwards.
  ProcessResult Tool(const std::vector<std::string> &argv) { return RunTool(dir_, argv); }

  ScopedTempDir dir_;
  FileTree expected_;
};

TEST_F(OtherToolsTest, BsdtarReadsWhatWeWrite) {
  for (const char *archive : {"ours.tar.gz", "ours.zip", "ours.7z", "ours.tar.zst"}) {
    SCOPED_TRACE(archive);
    ASSERT_EQ(0, RunDePak(dir_, {"a", archive, "tree"}).exitStatus);
    std::string listing = Tool({"/usr/bin/bsdtar", "-tf", archive}).standardOutput;
    EXPECT_NE(std::string::npos, listing.find("tree/with blank.txt\n")) << listing;
    std::string out = dir_.Join(std::string("bsdtar-") + archive);
    // bsdtar -C changes into a folder that must already exist, while unzip -d makes its own.
    ASSERT_EQ(0, mkdir(out.c_str(), 0755));
    Tool({"/usr/bin/bsdtar", "-xf", archive, "-C", out});
    EXPECT_EQ(expected_, ReadTree(out));
  }
}

TEST_F(OtherToolsTest, UnzipReadsWhatWeWrite) {
  ASSERT_EQ(0, RunDePak(dir_, {"a", "ours.zip", "tree"}).exitStatus);
  std::string listing = Tool({"/usr/bin/unzip", "-l", "ours.zip"}).standardOutput;
  EXPECT_NE(std::string::npos, listing.find("tree/docs/deep/notes.md\n")) << listing;
  // The total that unzip prints counts folder entries as well as files.
  EXPECT_NE(std::string::npos, listing.find("9 files")) << listing;
  Tool({"/usr/bin/unzip", "-q", "ours.zip", "-d", "unzipped"});
  EXPECT_EQ(expected_, ReadTree(dir_.Join("unzipped")));
}

TEST_F(OtherToolsTest, WeReadWhatBsdtarAndZipWrite) {
  // -z compresses with gzip and -J with xz.
  Tool({"/usr/bin/bsdtar", "-czf", "theirs.tgz", "tree"});
  Tool({"/usr/bin/bsdtar", "-cJf", "theirs.tar.xz", "tree"});
  Tool({"/usr/bin/zip", "-qr", "theirs.zip", "tree"});
  for (const char *archive : {"theirs.tgz", "theirs.tar.xz", "theirs.zip"}) {
    SCOPED_TRACE(archive);
    std::string out = std::string("out-") + archive;
    DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", out});
    ASSERT_EQ(0, extracted.exitStatus) << extracted.report;
    EXPECT_EQ(expected_, ReadTree(dir_.Join(out)));
    EXPECT_EQ(0, RunDePak(dir_, {"t", archive}).exitStatus);
  }
}

TEST_F(OtherToolsTest, AddingToAnArchiveOfAnotherToolKeepsItsEntries) {
  Tool({"/usr/bin/zip", "-qr", "theirs.zip", "tree"});
  WriteFile(dir_.Join("extra.txt"), "extra\n");
  ASSERT_EQ(0, RunDePak(dir_, {"a", "theirs.zip", "extra.txt"}).exitStatus);
  // Read back with unzip and not with our own program, so the changed archive must still make
  // sense to others. The old tree and the one new file must both come out.
  Tool({"/usr/bin/unzip", "-q", "theirs.zip", "-d", "unzipped"});
  expected_["extra.txt"] = "extra\n";
  EXPECT_EQ(expected_, ReadTree(dir_.Join("unzipped")));
}

}  // namespace
