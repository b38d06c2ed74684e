// Archives whose entries try to land outside the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Packs one tar with ordinary entries around ones that try to escape, extracts it with x and with
// e, and checks the exit status, the report lines and the folders left on the disk. SetUp builds
// everything anew for each test of the fixture and puts outside next to the destination, so that
// an escaping entry lands where ExpectOutsideUntouched looks. The tests after these do without
// evil.tar: one checks which names a takes and how it stores them, the other what e does when
// entries share a last name.
class ExtractionSafetyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("outside").c_str(), 0755));
    WriteFile(dir_.Join("outside/victim.txt"), "victim\n");
    absolute_ = dir_.Join("outside/absolute.txt");
    // The order of the entries matters. good.txt comes before hard-inside, which links to it, and
    // link comes before link/through.txt, so that the symbolic link can already be there when a
    // name leads through it. after.txt is last to show that refusals do not end the run.
    WriteTarFixture(dir_.Join("evil.tar"),
                    {{FixtureEntry::kFile, "good.txt", "good\n"},
                     {FixtureEntry::kFile, "../evil.txt", "evil\n"},
                     {FixtureEntry::kFile, "docs/../../climb.txt", "climb\n"},
                     {FixtureEntry::kFile, absolute_, "absolute\n"},
                     {FixtureEntry::kSymlink, "link", "../outside"},
                     {FixtureEntry::kFile, "link/through.txt", "through\n"},
                     {FixtureEntry::kHardlink, "hard-absolute", dir_.Join("outside/victim.txt")},
                     {FixtureEntry::kHardlink, "hard-climb", "../outside/victim.txt"},
                     {FixtureEntry::kHardlink, "hard-through", "link/victim.txt"},
                     {FixtureEntry::kHardlink, "hard-inside", "good.txt"},
                     {FixtureEntry::kFile, "after.txt", "after\n"}});
  }

  // Call it after a run whose destination is one level below dir_: from there dest/../evil.txt and
  // dest/docs/../../climb.txt both come out directly in dir_. The absolute name and the one
  // through link would land in outside, where comparing the whole tree finds a new file as well as
  // a changed victim.txt.
  void ExpectOutsideUntouched() {
    EXPECT_EQ((FileTree{{"victim.txt", "victim\n"}}), ReadTree(dir_.Join("outside")));
    EXPECT_FALSE(FileExists(dir_.Join("evil.txt")));
    EXPECT_FALSE(FileExists(dir_.Join("climb.txt")));
  }

  ScopedTempDir dir_;
  // Depends on the temporary folder, so the tests take it from here to match the report line.
  std::string absolute_;
};

TEST_F(ExtractionSafetyTest, WithPathsRefusesAndNamesEachEscapeAndExtractsTheRest) {
  DePakResult result = RunDePak(dir_, {"x", "evil.tar", "-odest"});
  std::vector<std::string> lines = {
      "refused path with ..: ../evil.txt", "refused path with ..: docs/../../climb.txt",
      "refused absolute path: " + absolute_, "refused hard link to outside: hard-absolute",
      "refused hard link to outside: hard-climb"};
  // Wine lets no program make a symbolic link: the link entry fails (6
  // outranks 5), and nothing can lead through it.
  const bool linksMade = !DePakUnderWine();
  EXPECT_EQ(linksMade ? kDepakRefusedPath : kDepakCannotWrite, result.exitStatus) << result.report;
  if (linksMade) {
    lines.push_back("refused path through a symbolic link: link/through.txt");
    lines.push_back("refused hard link to outside: hard-through");
  } else {
    lines.push_back("cannot write file: link (Operation not permitted)");
  }
  for (const std::string &line : lines)
    EXPECT_TRUE(HasLine(result.report, line)) << line << "\n" << result.report;
  ExpectOutsideUntouched();
  if (!linksMade) return;

  // readlink adds no terminating zero; the zeroed buffer and the size less one make sure of it. A
  // failed call returns -1 and fails the check as well.
  char target[64] = {};
  EXPECT_LT(0, readlink(dir_.Join("dest/link").c_str(), target, sizeof target - 1));
  EXPECT_STREQ("../outside", target);
  FileTree inside = ReadTree(dir_.Join("dest"));
  inside.erase("link");
  // A hard link to victim.txt would leave outside looking just the same, so it takes this exact
  // list of dest to show that none was made.
  EXPECT_EQ((FileTree{{"good.txt", "good\n"}, {"hard-inside", "good\n"}, {"after.txt", "after\n"}}),
            inside);
}

TEST_F(ExtractionSafetyTest, WithoutPathsStillRefusesNamesThatClimbOut) {
  // Without paths, "hard-through" would point at a plain "victim.txt" that
  // is not there, so it is left out here.
  DePakResult result = RunDePak(
      dir_, {"e", "evil.tar", "-o", "flat", "*.txt", "link", "hard-absolute", "hard-climb"});
  // Under Wine the link itself cannot be made (6, which outranks 5).
  EXPECT_EQ(DePakUnderWine() ? kDepakCannotWrite : kDepakRefusedPath, result.exitStatus)
      << result.report;
  // By its last name alone, evil.txt would fall inside flat. The refusal shows that the stored
  // name is judged, not the place where it would land.
  EXPECT_TRUE(HasLine(result.report, "refused path with ..: ../evil.txt")) << result.report;
  EXPECT_TRUE(HasLine(result.report, "refused absolute path: " + absolute_)) << result.report;
  EXPECT_TRUE(HasLine(result.report, "refused hard link to outside: hard-climb")) << result.report;
  ExpectOutsideUntouched();
  // Without paths, "link/through.txt" is plain "through.txt" and stays inside.
  std::string through;
  EXPECT_TRUE(ReadFile(dir_.Join("flat/through.txt"), &through));
  EXPECT_EQ("through\n", through);
  // A file here would mean that the absolute name was cut to its last part and extracted instead
  // of refused.
  EXPECT_FALSE(FileExists(dir_.Join("flat/absolute.txt")));
}

TEST(AddingSafety, RefusesNamesThatClimbOutAndStoresAbsoluteOnesRelative) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.Join("work").c_str(), 0755));
  WriteFile(dir.Join("up.txt"), "up\n");
  // The name leads to a file that exists, so the failure is due to the ".." and not to a missing
  // file. As it is the sole name given, no archive may be left.
  DePakResult climbing = RunDePak(dir, {"a", "work/climb.zip", "work/../up.txt"});
  EXPECT_EQ(kDepakRefusedPath, climbing.exitStatus) << climbing.report;
  EXPECT_TRUE(HasLine(climbing.report, "refused name with ..: work/../up.txt")) << climbing.report;
  EXPECT_FALSE(FileExists(dir.Join("work/climb.zip")));

  DePakResult absolute = RunDePak(dir, {"a", "abs.tar", dir.Join("up.txt"), "./work"});
  ASSERT_EQ(0, absolute.exitStatus) << absolute.report;
  // substr(1) drops the leading slash: /tmp/d/up.txt would be stored as tmp/d/up.txt.
  EXPECT_TRUE(HasLine(absolute.report, "added: " + dir.Join("up.txt").substr(1)))
      << absolute.report;
  EXPECT_TRUE(HasLine(absolute.report, "added: work")) << absolute.report;
}

}  // namespace

namespace {

// e drops the folders: entries of one last name land on one file. The later
// replaces the earlier, and the report and the summary say so.
TEST(FlatExtraction, EntriesOfOneLastNameAreEachReportedAndTheLastOneStays) {
  ScopedTempDir dir;
  WriteTarFixture(dir.Join("same.tar"), {{FixtureEntry::kFile, "a/same.txt", "from a\n"},
                                         {FixtureEntry::kFile, "b/same.txt", "from b\n"},
                                         {FixtureEntry::kFile, "b/other.txt", "other\n"}});
  DePakResult flat = RunDePak(dir, {"e", "same.tar", "-o", "flat"});
  EXPECT_EQ(kDepakWarnings, flat.exitStatus) << flat.report;
  EXPECT_TRUE(HasLine(flat.report,
                      "warning: same.txt (replaced the file of a/same.txt with b/same.txt, which "
                      "has the same last name)"))
      << flat.report;
  // a/same.txt and b/same.txt are two entries but one file, hence 3 entries and 2 files.
  EXPECT_TRUE(HasLine(flat.report, "extracted 3 entries to flat as 2 files")) << flat.report;
  EXPECT_EQ((FileTree{{"same.txt", "from b\n"}, {"other.txt", "other\n"}}),
            ReadTree(dir.Join("flat")));
  // With paths nothing collides.
  DePakResult tree = RunDePak(dir, {"x", "same.tar", "-o", "tree"});
  EXPECT_EQ(kDepakOk, tree.exitStatus) << tree.report;
  EXPECT_TRUE(HasLine(tree.report, "extracted 3 entries to tree")) << tree.report;
}

}  // namespace
