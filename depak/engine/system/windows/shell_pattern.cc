#include "depak/engine/system/shell_pattern.h"

#include <stdint.h>

namespace {

// The code point at *text, moving past it; a byte that starts no UTF-8
// sequence stands for itself (names on Windows come from UTF-16, so whole).
uint32_t NextCharacter(const char **text) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(*text);
  uint32_t first = bytes[0];
  int length = first < 0x80       ? 1
               : first >> 5 == 6  ? 2
               : first >> 4 == 14 ? 3
               : first >> 3 == 30 ? 4
                                  : 1;
  uint32_t code = length == 1 ? first : first & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (bytes[i] >> 6 != 2) {
      length = 1;
      code = first;
      break;
    }
    code = code << 6 | (bytes[i] & 0x3F);
  }
  *text += length;
  return code;
}

// At *pattern just past '[': whether c is in the set, moving past its ']'.
// False in *closed when the set never ends, and then '[' is itself.
bool InSet(const char **pattern, uint32_t c, bool *closed) {
  const char *p = *pattern;
  bool negated = *p == '!' || *p == '^';
  if (negated) ++p;
  bool found = false;
  bool first = true;
  while (*p && (first || *p != ']')) {
    first = false;
    if (*p == '\\' && p[1]) ++p;
    uint32_t low = NextCharacter(&p);
    uint32_t high = low;
    if (*p == '-' && p[1] && p[1] != ']') {
      ++p;
      if (*p == '\\' && p[1]) ++p;
      high = NextCharacter(&p);
    }
    if (low <= c && c <= high) found = true;
  }
  *closed = *p == ']';
  if (*closed) *pattern = p + 1;
  return found != negated;
}

}  // namespace

bool ShellPatternMatches(const char *pattern, const char *name) {
  // Where the last '*' was, to let it take one more character on a mismatch.
  const char *starPattern = nullptr;
  const char *starName = nullptr;
  while (true) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      starPattern = pattern;
      starName = name;
      continue;
    }
    bool matched = false;
    if (*name) {
      const char *afterName = name;
      uint32_t c = NextCharacter(&afterName);
      const char *afterPattern = pattern;
      if (*pattern == '?') {
        matched = true;
        ++afterPattern;
      } else if (*pattern == '[') {
        ++afterPattern;
        bool closed = false;
        matched = InSet(&afterPattern, c, &closed);
        if (!closed) {
          afterPattern = pattern + 1;
          matched = c == '[';
        }
      } else if (*pattern == '\\') {
        // A '\' at the end of the pattern matches nothing, as fnmatch has it.
        ++afterPattern;
        matched = *afterPattern && NextCharacter(&afterPattern) == c;
      } else if (*pattern) {
        matched = NextCharacter(&afterPattern) == c;
      }
      if (matched) {
        pattern = afterPattern;
        name = afterName;
        continue;
      }
    } else if (!*pattern) {
      return true;
    }
    if (!starPattern || !*starName) return false;
    NextCharacter(&starName);
    pattern = starPattern;
    name = starName;
  }
}
