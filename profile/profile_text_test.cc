/*
 * Checks the profile parser and edit planner on content held in strings, so the tests touch no
 * file. Integer reads go through ReadInt, while Edited plans a change, sizes a buffer for it and
 * applies it, giving back either the new content or a marker word. The table tests name each row
 * in a trace, so a failure shows its input. The last test joins both halves: it writes through
 * Edited, reads back through ValueOrAbsent, and compares the other probed names before and after.
 */
#include "profile/profile_text.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Passes data and size rather than a C string, so a NUL inside content is parsed like any other
// byte. The result is unsigned, so a stored -3 comes back as 65533.
uint16_t ReadInt(const std::string &content, const char *section, const char *key,
                 int16_t defaultValue) {
  return ProfileIntFromContent(content.data(), content.size(), section, key, defaultValue);
}

// The content after storing value, or "(refused)" / "(not needed)".
std::string Edited(const std::string &content, const char *section, const char *key,
                   const char *value) {
  // Left uninitialized because the planner fills it only when it returns kProfileEditMade, and the
  // other two results return before edit is read. Its pieces point into section, key and value,
  // which stay alive until the change has been applied below.
  ProfileEdit edit;
  switch (ProfilePlanEdit(content.data(), content.size(), section, key, value, &edit)) {
    case kProfileEditRefused:
      return "(refused)";
    case kProfileEditNotNeeded:
      return "(not needed)";
    case kProfileEditMade:
      break;
  }
  // The string must have its full size before the copy, since ProfileApplyEdit writes through a
  // bare pointer, checks no bound and adds no terminator.
  std::string result(ProfileEditedLength(content.size(), &edit), '\0');
  ProfileApplyEdit(content.data(), content.size(), &edit, &result[0]);
  return result;
}

// The default of 9 tells two outcomes apart: an absent key or empty value yields 9, while a value
// without digits yields 0. No row stores a plain 9, so an expected 9 means that the default was
// used.
struct ReadCase {
  std::string content;
  const char *key;
  uint16_t expected;  // read with the default 9
};

TEST(ProfileTextTest, ReadsValuesAsTheProfileFunctionsDo) {
  // Some rows turn on one detail. In "\" -3 \"" the quotes go first, then the number reader skips
  // the blank, and 65536 - 3 gives 65533. An unpaired quote stays in the value, so "\"12" starts
  // with a non-digit and gives 0. "[OTHER" lacks its ']' and is therefore a bare key, which leaves
  // HESTRAL open for the 19. The last row needs an explicit length because of its NUL; 33 covers
  // all but the final line feed and must follow any change to that literal.
  const ReadCase cases[] = {
      {"[HESTRAL]\nGroundMode=3\n", "GroundMode", 3},
      {"[hestral]\ngroundMODE=4\n", "GroundMode", 4},
      {" \t[ HESTRAL ]\t\n \tGroundMode \t=\t 5 \t\n", "GroundMode", 5},
      {"", "GroundMode", 9},
      // Comments start with ';' only, also after blanks; '#' is part of a name.
      {"[HESTRAL]\n;GroundMode=6\nGroundMode=7\n", "GroundMode", 7},
      {"[HESTRAL]\n \t;GroundMode=6\n", "GroundMode", 9},
      {"[HESTRAL]\n#GroundMode=6\n", "GroundMode", 9},
      {"[HESTRAL]\n#GroundMode=6\n", "#GroundMode", 6},
      {";[OTHER]\n[HESTRAL]\nGroundMode=8\n", "GroundMode", 8},
      // Keys before the first section and in other sections do not count.
      {"GroundMode=1\n[HESTRAL]\n", "GroundMode", 9},
      {"GroundMode=1\n[HESTRAL]\nGroundMode=2", "GroundMode", 2},
      {"[OTHER]\nGroundMode=1\n[HESTRAL]\nCursorMode=2\n[MORE]\nGroundMode=3\n", "GroundMode", 9},
      // The first key of the first section of the name wins.
      {"[HESTRAL]\nGroundMode=1\ngroundmode=2\n", "GroundMode", 1},
      {"[HESTRAL]\nCursorMode=1\n[HESTRAL]\nGroundMode=2\n", "GroundMode", 9},
      // An empty value gives the default; a value without digits gives 0.
      {"[HESTRAL]\nGroundMode=\nGroundMode=5\n", "GroundMode", 9},
      {"[HESTRAL]\nGroundMode= \t\n", "GroundMode", 9},
      {"[HESTRAL]\nGroundMode=\"\"\n", "GroundMode", 9},
      {"[HESTRAL]\nGroundMode=abc\n", "GroundMode", 0},
      {"[HESTRAL]\nGroundMode=\"12\"\n", "GroundMode", 12},
      {"[HESTRAL]\nGroundMode=\" -3 \"\n", "GroundMode", 65533},
      {"[HESTRAL]\nGroundMode=\"12\n", "GroundMode", 0},
      // Line ends of every style, mixed, and a missing last one; a byte-order mark.
      {"[HESTRAL]\r\nGroundMode=13\r\n", "GroundMode", 13},
      {"[HESTRAL]\rGroundMode=14\r", "GroundMode", 14},
      {"[A]\r\nx=1\n[HESTRAL]\rGroundMode=15", "GroundMode", 15},
      {"\xEF\xBB\xBF[HESTRAL]\nGroundMode=16\n", "GroundMode", 16},
      {"\xEF\xBB\xBFGroundMode=1\n", "GroundMode", 9},
      // Header and key line shapes.
      {"[HESTRAL] trailing ; text\nGroundMode=17\n", "GroundMode", 17},
      // A line without '=' is the key with an empty value, as the system reads it.
      {"[HESTRAL]\nGroundMode\nGroundMode=18\n", "GroundMode", 9},
      {"[HESTRAL]\nCursorMode\nGroundMode=18\n", "GroundMode", 18},
      {"[HESTRAL]\n[OTHER\nGroundMode=19\n", "GroundMode", 19},
      {"[HESTRAL]\nGround Mode=1\n", "GroundMode", 9},
      {"[HESTRAL]\nGroundMode==5\n", "GroundMode", 0},
      {"[HESTRAL]\nGroundMode=5=6\n", "GroundMode", 5},
      {std::string("[HESTRAL]\nNul\0Key=1\nGroundMode=20\n", 33), "GroundMode", 20},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content) + " " + c.key);
    EXPECT_EQ(ReadInt(c.content, "HESTRAL", c.key, 9), c.expected);
  }
}

TEST(ProfileTextTest, NumbersWrapModulo65536AndStopAtTheFirstOtherByte) {
  // Wrapping at 32 bits does not disturb the result, as 65536 divides 2^32. So 70000 gives 70000 -
  // 65536 = 4464, and -70000 gives 65536 - 4464 = 61072. Only one sign is taken, so "--5" stops at
  // the second one with no digits read.
  const std::pair<const char *, uint16_t> cases[] = {
      {"0", 0},          {"+7", 7},        {"-3", 65533},       {"32767", 32767},
      {"-32768", 32768}, {"32768", 32768}, {"65535", 65535},    {"65536", 0},
      {"65537", 1},      {"70000", 4464},  {"-70000", 61072},   {"99999999999", 59391},
      {"12abc", 12},     {"007", 7},       {" \t42", 42},       {"abc", 0},
      {"- 5", 0},        {"--5", 0},       {"+-5", 0},          {"-", 0},
      {"", 0},           {"5 6", 5},       {"\x31\x00\x32", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first));
    // strlen ends at the first NUL, so the row with an embedded one hands over just the byte '1'.
    EXPECT_EQ(ProfileIntFromText(c.first, strlen(c.first)), c.second);
  }
}

TEST(ProfileTextTest, EveryValueThatTheProgramWritesReadsBackAsWritten) {
  // The counter is an int because an int16_t could never exceed 32767, and the loop would not end.
  for (int value = -32768; value <= 32767; ++value) {
    std::string content = "[HESTRAL]\r\nRetCode=" + std::to_string(value) + "\r\n";
    // ASSERT stops at the first mismatch instead of reporting thousands. The cast gives the
    // unsigned form that the reader returns, for example 65535 for -1.
    ASSERT_EQ(ReadInt(content, "HESTRAL", "RetCode", 1), static_cast<uint16_t>(value)) << value;
  }
}

TEST(ProfileTextTest, FindsTheValueBytesWithoutBlanksOrQuotes) {
  // Quotes come off only as a pair around the whole value, and only one pair. A lone quote has
  // length 1, too short to be a pair, so it stays. Blanks inside the quotes survive because
  // trimming happens before the quotes are removed.
  const std::pair<std::string, std::string> cases[] = {
      {"[S]\nk =  a b \t\r\n", "a b"},
      {"[S]\nk=\" a b \"\n", " a b "},
      {"[S]\nk=\"x\"y\"\n", "x\"y"},
      {"[S]\nk=\"\n", "\""},
      {"[S]\nk=a\"\n", "a\""},
      {"[S]\nk=\"a\n", "\"a"},
      {"[S]\nk=\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first));
    ProfileSlice value;
    // Asks for "s" and "K" where the content has "S" and "k", so each row also depends on names
    // matching without case. ASSERT is needed because value is not set when the lookup fails.
    ASSERT_TRUE(ProfileFindValue(c.first.data(), c.first.size(), "s", "K", &value));
    EXPECT_EQ(std::string(value.bytes, value.length), c.second);
  }
  ProfileSlice unused;
  // The 8 is the byte length of the literal here and in the next check.
  EXPECT_FALSE(ProfileFindValue("[S]\nj=1\n", 8, "S", "k", &unused));
  EXPECT_FALSE(ProfileFindValue("[T]\nk=1\n", 8, "S", "k", &unused));
}

struct EditCase {
  std::string before;
  const char *key;
  const char *value;
  std::string after;
};

TEST(ProfileTextTest, WritingChangesOnlyWhatItMust) {
  // Expected content is compared byte for byte, so spacing and line ends count too. For the bare
  // key " RetCode " the empty value sits right after the name, so "=4" lands there and the blank
  // stays behind it. For "\"1\"" the three raw bytes, quotes included, give way to 2. Appending
  // the section to "[A]\nx=1" uses all nine pieces, as the open last line must be ended first.
  const EditCase cases[] = {
      // An existing value is replaced where it stands.
      {"[HESTRAL]\nRetCode=1\n", "RetCode", "2", "[HESTRAL]\nRetCode=2\n"},
      {"[HESTRAL]\n  RetCode \t= 1 \t\n", "RetCode", "25", "[HESTRAL]\n  RetCode \t= 25 \t\n"},
      {"[hestral]\nretcode=1\n", "RetCode", "-32768", "[hestral]\nretcode=-32768\n"},
      {"[HESTRAL]\n RetCode \r\nRetCode=1\r\n", "RetCode", "4",
       "[HESTRAL]\n RetCode=4 \r\nRetCode=1\r\n"},
      {"[HESTRAL]\nRetCode=\nX=1\n", "RetCode", "7", "[HESTRAL]\nRetCode=7\nX=1\n"},
      {"[HESTRAL]\nRetCode = \n", "RetCode", "7", "[HESTRAL]\nRetCode = 7\n"},
      {"[HESTRAL]\nRetCode=\"1\"\n", "RetCode", "2", "[HESTRAL]\nRetCode=2\n"},
      {"[HESTRAL]\nRetCode=1", "RetCode", "2", "[HESTRAL]\nRetCode=2"},
      {"[HESTRAL]\nRetCode=5\nretcode=6\n", "RetCode", "1", "[HESTRAL]\nRetCode=1\nretcode=6\n"},
      {"\xEF\xBB\xBF[HESTRAL]\nRetCode=5\n", "RetCode", "1", "\xEF\xBB\xBF[HESTRAL]\nRetCode=1\n"},
      {"; top\r\n[A]\r\nRetCode=1\r\n[HESTRAL]\r\nRetCode=1\r\n\r\n[B]\r\ny=2\r\n", "RetCode", "3",
       "; top\r\n[A]\r\nRetCode=1\r\n[HESTRAL]\r\nRetCode=3\r\n\r\n[B]\r\ny=2\r\n"},
      // A new key follows the section's last key line, or its header.
      {"[HESTRAL]\nGroundMode=1\n\n; note\n[B]\n", "CursorMode", "2",
       "[HESTRAL]\nGroundMode=1\nCursorMode=2\n\n; note\n[B]\n"},
      {"[HESTRAL]\n; c\n\n[B]\nk=1\n", "CursorMode", "2",
       "[HESTRAL]\nCursorMode=2\n; c\n\n[B]\nk=1\n"},
      {"[HESTRAL]\nA=1\nbare key\n  ; note\n", "CursorMode", "2",
       "[HESTRAL]\nA=1\nbare key\nCursorMode=2\n  ; note\n"},
      {"[HESTRAL]\r\nA=1\r\n", "CursorMode", "2", "[HESTRAL]\r\nA=1\r\nCursorMode=2\r\n"},
      {"[HESTRAL]\rA=1\r", "CursorMode", "2", "[HESTRAL]\rA=1\rCursorMode=2\r"},
      {"[HESTRAL]\nA=1", "CursorMode", "2", "[HESTRAL]\nA=1\nCursorMode=2\n"},
      {"x=1\r\n[HESTRAL]", "CursorMode", "2", "x=1\r\n[HESTRAL]\r\nCursorMode=2\r\n"},
      {"[HESTRAL]\n;RetCode=5\n", "RetCode", "1", "[HESTRAL]\nRetCode=1\n;RetCode=5\n"},
      {"[HESTRAL]\n#RetCode=5\n", "RetCode", "1", "[HESTRAL]\n#RetCode=5\nRetCode=1\n"},
      {"RetCode=5\n[HESTRAL]\n", "RetCode", "1", "RetCode=5\n[HESTRAL]\nRetCode=1\n"},
      {"[HESTRAL]\nA=1\n[B]\n[HESTRAL]\nRetCode=5\n", "RetCode", "1",
       "[HESTRAL]\nA=1\nRetCode=1\n[B]\n[HESTRAL]\nRetCode=5\n"},
      // A missing section is appended, after a line end only where one is missing.
      {"[A]\nx=1\n", "RetCode", "1", "[A]\nx=1\n[HESTRAL]\nRetCode=1\n"},
      {"[A]\nx=1", "RetCode", "1", "[A]\nx=1\n[HESTRAL]\nRetCode=1\n"},
      {"[A]\r\nx=1", "RetCode", "1", "[A]\r\nx=1\r\n[HESTRAL]\r\nRetCode=1\r\n"},
      {"[A]\n\n\n", "RetCode", "1", "[A]\n\n\n[HESTRAL]\nRetCode=1\n"},
      {"", "RetCode", "1", "[HESTRAL]\nRetCode=1\n"},
      {"\xEF\xBB\xBF", "RetCode", "1", "\xEF\xBB\xBF[HESTRAL]\nRetCode=1\n"},
      {"[HESTRALX]\nRetCode=5\n", "RetCode", "1", "[HESTRALX]\nRetCode=5\n[HESTRAL]\nRetCode=1\n"},
      // Names are stored without the blanks around them.
      {"", " RetCode\t", "1", "[HESTRAL]\nRetCode=1\n"},
      {"[HESTRAL]\nRetCode=5\n", " retcode ", "1", "[HESTRAL]\nRetCode=1\n"},
  };
  for (const EditCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before) + " " + c.key + "=" + c.value);
    EXPECT_EQ(Edited(c.before, "HESTRAL", c.key, c.value), c.after);
  }
}

TEST(ProfileTextTest, TheSameValueTextNeedsNoWrite) {
  // The comparison is on raw value text, not on the number. Quoted 5, 05 and "5 x" all read as the
  // integer 5 yet are rewritten, whereas blanks around the value or a different case in the names
  // cause no write.
  const std::pair<std::string, std::string> cases[] = {
      {"[HESTRAL]\nRetCode=5\n", "(not needed)"},
      {"[hestral]\n retcode = 5 \r\n", "(not needed)"},
      {"[HESTRAL]\nRetCode=\"5\"\n", "[HESTRAL]\nRetCode=5\n"},
      {"[HESTRAL]\nRetCode=05\n", "[HESTRAL]\nRetCode=5\n"},
      {"[HESTRAL]\nRetCode=5 x\n", "[HESTRAL]\nRetCode=5\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first));
    EXPECT_EQ(Edited(c.first, "HESTRAL", "RetCode", "5"), c.second);
  }
}

TEST(ProfileTextTest, RefusesNamesAndValuesThatWouldNotReadBack) {
  // Each row would read back as something else. A section "a]b" would end at the bracket and
  // become "a", a key "a=b" would become "a" with a value starting at b, ";k" would be a comment
  // and "[k]" a header. Names made of blanks trim to nothing, and a line end would split the line.
  const char *const refused[][3] = {
      {"", "k", "1"},    {" \t", "k", "1"},  {"a]b", "k", "1"},  {"a\nb", "k", "1"},
      {"s", "", "1"},    {"s", "  ", "1"},   {"s", "a=b", "1"},  {"s", ";k", "1"},
      {"s", "[k]", "1"}, {"s", "a\rb", "1"}, {"s", "k", "1\n2"}, {"s", "k", "1\r"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(r, r + 3)));
    EXPECT_EQ(Edited("[s]\nk=0\n", r[0], r[1], r[2]), "(refused)");
  }
}

// Every name that the fixtures below hold, to see what a write leaves alone.
const std::pair<const char *, const char *> kProbes[] = {
    {"HESTRAL", "GroundMode"}, {"HESTRAL", "CursorMode"}, {"HESTRAL", "RetCode"},
    {"HESTRAL", "Interval"},   {"OTHER", "RetCode"},      {"OTHER", "x"},
};

// Keeps an absent key distinct from one that is present with an empty value, so a write that
// created or dropped an empty key would show up as a difference.
std::string ValueOrAbsent(const std::string &content, const char *section, const char *key) {
  ProfileSlice value;
  if (!ProfileFindValue(content.data(), content.size(), section, key, &value)) return "(absent)";
  return std::string(value.bytes, value.length);
}

TEST(ProfileTextTest, AWrittenValueReadsBackAndNothingElseChanges) {
  // The fifth content has a second HESTRAL section, whose Interval must stay absent to lookups. In
  // the sixth, "[OTHER" is a bare key, so RetCode=7 belongs to HESTRAL, and writing to OTHER has
  // to append a real section.
  const std::string contents[] = {
      "",
      "\xEF\xBB\xBF; made by hand\r\n",
      "RetCode=9\n[OTHER]\nx=1\nRetCode=2",
      "[OTHER]\rx=1\r\r[HESTRAL]\rGroundMode=3\r;CursorMode=4\r",
      "[hestral]\n GroundMode = \"-1\" \n\n[OTHER]\nRetCode=5\n[HESTRAL]\nInterval=6\n",
      "[HESTRAL]\nCursorMode\nInterval=\n[OTHER\nRetCode=7",
  };
  const char *const values[] = {"0", "-32768", "32767", "12"};
  for (const std::string &content : contents) {
    for (const auto &target : kProbes) {
      for (const char *value : values) {
        SCOPED_TRACE(testing::PrintToString(content) + " " + target.first + "/" + target.second +
                     "=" + value);
        std::string after = Edited(content, target.first, target.second, value);
        // An unneeded write leaves the content as it was, so the lookups below must search that
        // content and not the marker text.
        if (after == "(not needed)") after = content;
        EXPECT_EQ(ValueOrAbsent(after, target.first, target.second), value);
        for (const auto &other : kProbes) {
          // Comparing addresses works because both loops take references into the same array; with
          // copies the target would be checked as if it should be unchanged.
          if (&other == &target) continue;
          EXPECT_EQ(ValueOrAbsent(after, other.first, other.second),
                    ValueOrAbsent(content, other.first, other.second))
              << other.first << "/" << other.second;
        }
      }
    }
  }
}

}  // namespace
