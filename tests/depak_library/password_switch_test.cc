// The password switch as the library takes it off the command line: read as
// the engine reads words, so that exactly the engine's -pTEXT comes off and
// nothing else does.
#include "depak/library/password_switch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordSwitchTest, OnlyTheEnginesPasswordSwitchComesOffTheLine) {
  struct Case {
    const char *line;
    const char *after;
    PasswordWanted wanted;
    const char *password;
    bool confirm;
  };
  const Case cases[] = {
      {"x a.zip -pSecret -o out", "x a.zip -p -o out", PasswordWanted::kGiven, "Secret", false},
      {"a new.zip -pSecret docs", "a new.zip -p docs", PasswordWanted::kGiven, "Secret", true},
      {"A new.zip docs\t-pA", "A new.zip docs\t-p", PasswordWanted::kGiven, "A", true},
      {"t a.zip -p", "t a.zip -p", PasswordWanted::kAsk, "", false},
      {"a a.zip -p docs", "a a.zip -p docs", PasswordWanted::kAsk, "", true},
      // d takes no password: the engine refuses the switch, nobody is asked.
      {"d a.zip -p x", "d a.zip -p x", PasswordWanted::kNone, "", false},
      {"d a.zip -pSecret x", "d a.zip -p x", PasswordWanted::kGiven, "Secret", false},
      // The file's name is no secret: the engine reads the file.
      {"x a.zip -p@pass.txt", "x a.zip -p@pass.txt", PasswordWanted::kNone, "", false},
      // Names, not switches: quoted, after "--", or the value of -o or -mt.
      {"x a.zip \"-pName\"", "x a.zip \"-pName\"", PasswordWanted::kNone, "", false},
      {"x a.zip -p'Quoted'", "x a.zip -p'Quoted'", PasswordWanted::kNone, "", false},
      {"a a.zip -- -pName", "a a.zip -- -pName", PasswordWanted::kNone, "", true},
      {"x a.zip -o -pFolder", "x a.zip -o -pFolder", PasswordWanted::kNone, "", false},
      {"x a.zip -x -pPattern", "x a.zip -x -pPattern", PasswordWanted::kNone, "", false},
      {"t a.zip -mt -pSecret", "t a.zip -mt -pSecret", PasswordWanted::kNone, "", false},
      {"t a.zip -mt '4' -pSecret", "t a.zip -mt '4' -p", PasswordWanted::kGiven, "Secret", false},
      {"t -pSecret", "t -p", PasswordWanted::kGiven, "Secret", false},
      // The first word is the letter, whatever it looks like.
      {"-pSecret a.zip", "-pSecret a.zip", PasswordWanted::kNone, "", false},
      // The last text is the password; a bare -p beside it stands for it.
      {"x a.zip -pOne -p -pTwo", "x a.zip -p -p -p", PasswordWanted::kGiven, "Two", false},
      {"", "", PasswordWanted::kNone, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    char password[16] = "";
    bool confirm = !c.confirm;
    EXPECT_EQ(c.wanted, TakePasswordSwitch(&line[0], password, sizeof password, &confirm));
    EXPECT_STREQ(c.after, line.c_str());
    if (c.wanted == PasswordWanted::kGiven) {
      EXPECT_STREQ(c.password, password);
    }
    if (*c.line) {
      EXPECT_EQ(c.confirm, confirm);
    }
  }
}

TEST(PasswordSwitchTest, APasswordLongerThanItsRoomIsRefusedWhole) {
  std::string line = "x a.zip -p0123456789abcdef";
  char password[16];
  bool confirm = false;
  EXPECT_EQ(PasswordWanted::kTooLong,
            TakePasswordSwitch(&line[0], password, sizeof password, &confirm));
  line = "x a.zip -p0123456789abcde";
  EXPECT_EQ(PasswordWanted::kGiven,
            TakePasswordSwitch(&line[0], password, sizeof password, &confirm));
  EXPECT_STREQ("0123456789abcde", password);
}

}  // namespace
