// The stored background and cursor modes reach the library right before an
// archive command or check, in that order; the interval never does.

#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

typedef std::vector<std::string> Lines;

class StoredModesTest : public OvakTest {
 protected:
  // One DePak and one DePakCheckArchive run each hand over these two modes first.
  void ExpectHandedOver(const std::string &ground, const std::string &cursor) {
    // The background mode comes before the cursor mode, and the lists are compared whole, so a
    // swapped, repeated or additional call fails.
    const Lines modes = {"DePakSetBackGroundMode " + ground, "DePakSetCursorMode " + cursor};
    // Leaves the log with the calls of one run, whatever the test did before.
    ClearCalls();
    EXPECT_EQ(Run({"DePak", "work.txt", "x"}).exitStatus, 0);
    Lines archive = modes;
    archive.push_back("DePak [x] 65529");
    EXPECT_EQ(Calls(), archive);

    ClearCalls();
    EXPECT_EQ(Run({"DePakCheckArchive", "work.txt", "arc.zip", "1"}).exitStatus, 0);
    Lines check = modes;
    check.push_back("DePakCheckArchive [arc.zip] 1");
    EXPECT_EQ(Calls(), check);
  }
};

TEST_F(StoredModesTest, WithoutStoredModesZeroAndZeroAreHandedOver) {
  ExpectHandedOver("0", "0");
  // Reading modes that are not stored must not create the settings file.
  EXPECT_FALSE(FileExists(SettingsPath()));
}

TEST_F(StoredModesTest, TheStoredModesAreReadAfreshByEachRun) {
  EXPECT_EQ(Run({"DePakSetBackGroundMode", "work.txt", "4"}).exitStatus, 1);
  EXPECT_EQ(Run({"DePakSetCursorMode", "work.txt", "3"}).exitStatus, 1);
  // The interval is stored too, so that a call handing it over would appear in the log and break
  // the comparison.
  EXPECT_EQ(Run({"DePakSetCursorInterval", "work.txt", "5"}).exitStatus, 1);
  ExpectHandedOver("4", "3");
  // Numbers past 32767 reach the library as signed 16-bit values: 65535 - 65536 is -1, and 32768 -
  // 65536 is -32768.
  EXPECT_EQ(Run({"DePakSetCursorMode", "work.txt", "65535"}).exitStatus, 1);
  EXPECT_EQ(Run({"DePakSetBackGroundMode", "work.txt", "32768"}).exitStatus, 1);
  ExpectHandedOver("-32768", "-1");
}

struct StoredCase {
  std::string settings;
  std::string ground;
  std::string cursor;
};

TEST_F(StoredModesTest, ModesWrittenByHandAreReadAsTheyStand) {
  // In turn: names in other case with tabs and blanks around them; a negative and a quoted number;
  // a key of another section, a commented key and an empty value, which all count for nothing and
  // leave 0; a byte order mark with bare CR line ends.
  const StoredCase cases[] = {
      {"[hestral]\r\ngroundmode = 7\r\n CURSORMODE\t=\t2\r\n", "7", "2"},
      {"[HESTRAL]\nGroundMode=-2\nCursorMode=\"8\"\n", "-2", "8"},
      {"[Other]\nGroundMode=5\n[HESTRAL]\n;CursorMode=4\nCursorMode=\n", "0", "0"},
      {"\xef\xbb\xbf[HESTRAL]\rGroundMode=1\rCursorMode=6\r", "1", "6"},
  };
  for (const StoredCase &c : cases) {
    SCOPED_TRACE(c.settings);
    WriteFile(SettingsPath(), c.settings);
    ExpectHandedOver(c.ground, c.cursor);
    // Handing the modes over must not tidy the file: it keeps its own spelling and line ends.
    EXPECT_EQ(SettingsText(), c.settings);
  }
}

TEST_F(StoredModesTest, TheConfigDialogGetsNoModes) {
  // All three values are stored, so the single logged call shows that they were held back, not
  // that there was nothing to hand over.
  WriteFile(SettingsPath(), "[HESTRAL]\nGroundMode=4\nCursorMode=3\nInterval=5\n");
  EXPECT_EQ(Run({"DePakConfigDialog", "work.txt", "9"}).exitStatus, 0);
  EXPECT_EQ(Calls(), Lines({"DePakConfigDialog 0 9"}));
}

}  // namespace
