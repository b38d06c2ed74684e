// The six settings rows work on ARCHIVER.INI alone: never the library, never
// the work file.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

struct SettingRow {
  std::string getWord;
  std::string setWord;
  std::string key;
  // Compared with an exit status as well as with the stored text, so it must lie between 0 and
  // 255.
  int defaultValue;
};

// The interval is the one row whose default is not 0, and the key of the background mode is
// GroundMode, shorter than its command word.
const SettingRow kRows[] = {
    {"DePakGetBackGroundMode", "DePakSetBackGroundMode", "GroundMode", 0},
    {"DePakGetCursorMode", "DePakSetCursorMode", "CursorMode", 0},
    {"DePakGetCursorInterval", "DePakSetCursorInterval", "Interval", 1},
};

// The plain command runs first because it must leave no file at all. The prefixed one then creates
// the file to record RetCode, yet must not write the default under the row's own key.
TEST_F(OvakTest, GetRowsGiveTheDefaultsWithoutASettingsFile) {
  for (const SettingRow &row : kRows) {
    SCOPED_TRACE(row.key);
    ClearRecords();
    EXPECT_EQ(Run({row.getWord}).exitStatus, row.defaultValue);
    EXPECT_FALSE(FileExists(SettingsPath()));
    EXPECT_EQ(Run({"f" + row.getWord}).exitStatus, row.defaultValue);
    EXPECT_EQ(Setting("RetCode"), std::to_string(row.defaultValue));
    EXPECT_EQ(Setting(row.key), std::nullopt);
  }
}

TEST_F(OvakTest, EachSetRowStoresItsOwnKeyAndTheGetRowReadsItBack) {
  for (const SettingRow &row : kRows) {
    SCOPED_TRACE(row.key);
    // Without this the keys stored by earlier rows would still be there, and the check that the
    // other keys are absent would fail.
    ClearRecords();
    EXPECT_EQ(Run({row.setWord, "work.txt", "3"}).exitStatus, 1);
    EXPECT_EQ(Setting(row.key), "3");
    EXPECT_EQ(Setting("RetCode"), std::nullopt);
    EXPECT_EQ(Run({row.getWord}).exitStatus, 3);
    for (const SettingRow &other : kRows) {
      if (other.key != row.key) {
        EXPECT_EQ(Setting(other.key), std::nullopt) << other.key;
      }
    }
  }
}

struct NumberCase {
  std::string text;
  std::string stored;
  // The low byte of the stored number, since an exit status has 8 bits: -3 gives 253.
  int exitStatusOfGet;
};

// The stored text is the number reduced to a signed 16-bit value. 70000 - 65536 is 4464, and 4464
// - 17 * 256 leaves 112 as the exit status; 32768 becomes -32768, whose low byte is 0. Digits
// count up to the first other character, so "12abc" gives 12, while a blank is accepted before the
// sign but not after it.
TEST_F(OvakTest, SetRowsStoreTheNumberModulo65536) {
  const NumberCase cases[] = {
      {"12", "12", 12},        {"+7", "7", 7},         {" -3", "-3", 253},
      {"32767", "32767", 255}, {"32768", "-32768", 0}, {"65535", "-1", 255},
      {"65536", "0", 0},       {"70000", "4464", 112}, {"-70000", "-4464", 144},
      {"12abc", "12", 12},     {"abc", "0", 0},        {"- 5", "0", 0},
      {"--5", "0", 0},         {"", "0", 0},           {"99999999999", "-6145", 255},
  };
  for (const NumberCase &c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    // The old value 77 is none of the expected ones, so a stored 0 proves that "abc" or an empty
    // text was written as 0 and not ignored.
    WriteFile(SettingsPath(), "[HESTRAL]\nGroundMode=77\n");
    EXPECT_EQ(Run({"DePakSetBackGroundMode", "work.txt", c.text}).exitStatus, 1);
    EXPECT_EQ(Setting("GroundMode"), c.stored);
    // The stored text reads back as the same 16 bits.
    EXPECT_EQ(Run({"fDePakGetBackGroundMode"}).exitStatus, c.exitStatusOfGet);
    EXPECT_EQ(Setting("RetCode"), c.stored);
  }
}

// Two writes reach the same file, and the second, which records RetCode, must not lose the
// Interval stored by the first.
TEST_F(OvakTest, APrefixedSetRowRecordsOneAfterItsOwnWrite) {
  EXPECT_EQ(Run({"fDePakSetCursorInterval", "work.txt", "5"}).exitStatus, 1);
  EXPECT_EQ(Setting("Interval"), "5");
  EXPECT_EQ(Setting("RetCode"), "1");
}

TEST_F(OvakTest, SettingsRowsNeverCallTheLibraryNorMakeTheWorkFile) {
  for (const SettingRow &row : kRows) {
    // The arguments include a work file even for the get command, which has no use for it, so that
    // a run which opened it would leave a file to find.
    for (const std::string &word : {row.getWord, row.setWord, "f" + row.setWord}) {
      SCOPED_TRACE(word);
      ProcessResult run = Run({word, "work.txt", "4"});
      EXPECT_EQ(run.standardError, "");
      EXPECT_TRUE(Calls().empty());
      EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
    }
  }
}

TEST_F(OvakTest, ASetRowWithoutItsValueStoresNothing) {
  const std::string settings = "[HESTRAL]\nGroundMode=9\nCursorMode=8\nInterval=7\n";
  const std::vector<std::string> commands[] = {
      {"DePakSetBackGroundMode", "work.txt"}, {"DePakSetCursorMode"}, {"DePakSetCursorInterval"}};
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(command[0]);
    // The prefixed run of the previous command left a RetCode in the file; the exact comparison
    // below needs the original text back.
    WriteFile(SettingsPath(), settings);
    EXPECT_EQ(Run(command).exitStatus, 0);
    EXPECT_EQ(SettingsText(), settings);

    std::vector<std::string> prefixed = command;
    prefixed[0] = "f" + command[0];
    EXPECT_EQ(Run(prefixed).exitStatus, 0);
    // The failure is recorded as -32768 and its low byte is the exit status 0. The three stored
    // modes must come through that write unchanged.
    EXPECT_EQ(Setting("RetCode"), "-32768");
    EXPECT_EQ(Setting("GroundMode"), "9");
    EXPECT_EQ(Setting("CursorMode"), "8");
    EXPECT_EQ(Setting("Interval"), "7");
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(OvakTest, ASetRowKeepsEveryOtherByteOfTheFile) {
  if (UnderWine()) GTEST_SKIP() << "the system's profile functions rewrite the whole file";
  // The same key under [Other] must keep its 5, and the lower-case header must be recognised
  // instead of a second section being added. The CRLF ends and the blank line must stay as well.
  const std::string before =
      "; shared with other programs\r\n[Other]\r\nGroundMode=5\r\n\r\n[hestral]\r\n";
  const std::string after = "CursorMode = 2\r\n\r\n[Last]\r\nx=1\r\n";
  WriteFile(SettingsPath(), before + "GroundMode=1\r\n" + after);
  EXPECT_EQ(Run({"DePakSetBackGroundMode", "work.txt", "6"}).exitStatus, 1);
  EXPECT_EQ(SettingsText(), before + "GroundMode=6\r\n" + after);
  // The key after the replaced line still reads as 2, with the blanks around its '='.
  EXPECT_EQ(Run({"DePakGetCursorMode"}).exitStatus, 2);
}

// Where the file lives: XDG_CONFIG_HOME when it is absolute, else ~/.config;
// the config folder is made when a write needs it.
struct LocationCase {
  std::vector<std::string> environment;
  std::vector<std::string> unset;
  std::string settingsFile;  // relative to the test folder
};

TEST_F(OvakTest, TheSettingsFileLivesInTheConfigFolder) {
  if (UnderWine()) GTEST_SKIP() << "on Windows a bare profile name means the Windows folder";
  std::string home = temp_.Join("home");
  // Every case gives or removes XDG_CONFIG_HOME itself, which keeps the fixture from adding its
  // own. A relative path and an empty value must both fall back to the home folder.
  const LocationCase cases[] = {
      {{"XDG_CONFIG_HOME=" + temp_.Join("new/config")}, {}, "new/config/ARCHIVER.INI"},
      {{"XDG_CONFIG_HOME=relative/config", "HOME=" + home}, {}, "home/.config/ARCHIVER.INI"},
      {{"HOME=" + home}, {"XDG_CONFIG_HOME"}, "home/.config/ARCHIVER.INI"},
      {{"XDG_CONFIG_HOME=", "HOME=" + home}, {}, "home/.config/ARCHIVER.INI"},
  };
  for (const LocationCase &c : cases) {
    SCOPED_TRACE(c.settingsFile);
    // The parent folders are there, as a user's home is; the config folder is not.
    ASSERT_EQ(mkdir(temp_.Join("new").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ProcessOptions options;
    options.environment = c.environment;
    options.unsetVariables = c.unset;
    EXPECT_EQ(Run({"DePakSetCursorMode", "work.txt", "4"}, options).exitStatus, 1);
    std::string stored;
    ASSERT_TRUE(ReadFile(temp_.Join(c.settingsFile), &stored));
    EXPECT_NE(stored.find("CursorMode=4"), std::string::npos) << stored;
    EXPECT_EQ(Run({"DePakGetCursorMode"}, options).exitStatus, 4);
    // A relative path that was taken as it stands would have been created under the current
    // folder, which is the work folder.
    EXPECT_FALSE(FileExists(workFolder_ + "/relative"));
    // The next case makes these folders again, and mkdir fails on one that exists.
    std::filesystem::remove_all(temp_.Join("new"));
    std::filesystem::remove_all(home);
  }
  // The fixture's usual settings path must stay unused, or a case would have written to two
  // places.
  EXPECT_FALSE(FileExists(SettingsPath()));
}

}  // namespace
