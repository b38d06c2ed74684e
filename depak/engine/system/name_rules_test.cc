// Names that Windows cannot hold are refused there, and stay names elsewhere.
#include "depak/engine/system/name_rules.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
// Chosen when the test is built, so each system checks only its own half of the contract.
const bool kWindowsNames = true;
#else
const bool kWindowsNames = false;
#endif

struct NameCase {
  const char *name;
  bool refusedOnWindows;
};

// Harmless names come first, then those Windows refuses. Near misses are paired on purpose:
// "COM10" is kept while "com1.log" is refused, and "a.b.c" is kept while "name." is not.
const NameCase kCases[] = {
    {"plain.txt", false},
    {"folder/file.txt", false},
    {"caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt", false},
    {".hidden", false},
    {"CONSOLE.txt", false},  // only the whole base name is a device
    {"COM10", false},
    {"a.b.c", false},
    {"CON", true},
    {"sub/nul.txt", true},
    {"Aux", true},
    {"com1.log", true},
    {"LPT9", true},
    {"COM\xC2\xB9", true},
    {"NUL .txt", true},
    {"conin$", true},
    {"name.", true},
    {"folder./file", true},
    {"trailing ", true},
    {"a\\b", true},
    {"..\\outside", true},
    {"C:", true},
    {"C:file", true},
    {"file:stream", true},
    {"what?", true},
    {"star*", true},
    {"pipe|", true},
    {"<angle>", true},
    {"quote\"", true},
    {"line\nbreak", true},
    {"tab\there", true},
    {"\xFF\xFEnot-utf8", true},
};

TEST(NameRulesTest, WindowsRefusesWhatItCannotHoldAndOtherSystemsKeepIt) {
  for (const NameCase &row : kCases) {
    const char *refusal = SystemNameRefusal(row.name);
    // Elsewhere than on Windows the right side is false for every row, so any refusal fails. On
    // Windows the row decides: "CON" needs a reason, ".hidden" needs null.
    EXPECT_EQ(refusal != nullptr, kWindowsNames && row.refusedOnWindows)
        << "name: " << row.name << " refusal: " << (refusal ? refusal : "none");
  }
}

}  // namespace
