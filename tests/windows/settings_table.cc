/*
 * Builds a table of small settings files, each paired with a key and the number expected from it,
 * and maps a key to the command that reads it. A test walks the rows, and GetWordFor turns a row's
 * key into the word to run.
 */
#include "tests/windows/settings_table.h"

const std::vector<SettingsCase> &SettingsTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Interval rows fall back to 1 and the others to 0, but a value that is present without
  // leading digits gives 0 even for Interval. Results keep the low 16 bits as a signed number:
  // 40000 becomes 40000 - 65536 = -25536. Where a sixth field is given, as 16 for 0x10, the two
  // readers differ.
  static const std::vector<SettingsCase> table = {
      {"CRLF lines", "[HESTRAL]\r\nGroundMode=7\r\n", "GroundMode", 7},
      {"LF lines", "[HESTRAL]\nCursorMode=3\n", "CursorMode", 3},
      {"no line end at the end", "[HESTRAL]\nInterval=12", "Interval", 12},
      {"names in any case", "[hestral]\r\ngroundMODE=5\r\n", "GroundMode", 5},
      {"blanks around names and values", "[HESTRAL]\r\n  CursorMode \t=\t 9  \r\n", "CursorMode",
       9},
      {"blanks inside the brackets", "[ HESTRAL ]\r\nGroundMode=4\r\n", "GroundMode", 4},
      {"a negative value", "[HESTRAL]\r\nGroundMode=-2\r\n", "GroundMode", -2},
      {"a plus sign", "[HESTRAL]\r\nInterval=+6\r\n", "Interval", 6},
      {"a quoted value", "[HESTRAL]\r\nCursorMode=\"8\"\r\n", "CursorMode", 8},
      {"digits before other text", "[HESTRAL]\r\nInterval=12abc\r\n", "Interval", 12},
      {"no digits", "[HESTRAL]\r\nInterval=abc\r\n", "Interval", 0},
      {"a hexadecimal-looking value", "[HESTRAL]\r\nInterval=0x10\r\n", "Interval", 0, 16},
      {"a sign apart from its digits", "[HESTRAL]\r\nGroundMode=- 5\r\n", "GroundMode", 0},
      {"an empty value gives the default", "[HESTRAL]\r\nInterval=\r\n", "Interval", 1},
      {"a missing key gives the default", "[HESTRAL]\r\nGroundMode=3\r\n", "Interval", 1},
      {"a missing section gives the default", "[Other]\r\nInterval=3\r\n", "Interval", 1},
      {"a commented key", "[HESTRAL]\r\n;CursorMode=4\r\n", "CursorMode", 0},
      {"the first of two keys", "[HESTRAL]\r\nCursorMode=1\r\nCursorMode=2\r\n", "CursorMode", 1},
      {"the key of another section", "[Other]\r\nGroundMode=5\r\n[HESTRAL]\r\nCursorMode=1\r\n",
       "GroundMode", 0},
      {"a value modulo 65536", "[HESTRAL]\r\nInterval=65537\r\n", "Interval", 1},
      {"a value above 16 bits", "[HESTRAL]\r\nGroundMode=40000\r\n", "GroundMode", -25536},
      {"a value beyond 32 bits", "[HESTRAL]\r\nGroundMode=99999999999\r\n", "GroundMode", -6145},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF[HESTRAL]\r\nCursorMode=6\r\n", "CursorMode", 6},
      {"a line without an equals sign", "[HESTRAL]\r\nGroundMode\r\nGroundMode=2\r\n", "GroundMode",
       0},
      {"a value with a comment after it", "[HESTRAL]\r\nGroundMode=7 ; low\r\n", "GroundMode", 7},
  };
  return table;
}

// Any key other than the first two gets the interval word, so a new key in the table needs its own
// branch here.
std::string GetWordFor(const std::string &key) {
  if (key == "GroundMode") return "DePakGetBackGroundMode";
  if (key == "CursorMode") return "DePakGetCursorMode";
  return "DePakGetCursorInterval";
}
