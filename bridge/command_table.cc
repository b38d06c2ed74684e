/*
 * Turns a command word into its row by comparing it with each table entry in turn, ignoring the
 * case of ASCII letters.
 */
#include "bridge/command_table.h"

namespace {

unsigned char FoldToUpper(unsigned char byte) {
  // Only a to z are folded, whatever the locale, so bytes of double-byte characters from 0x80 up
  // must match exactly.
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 0x20) : byte;
}

bool WordsMatch(const char *a, const char *b) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (; *x != '\0' && *y != '\0'; ++x, ++y)
    if (FoldToUpper(*x) != FoldToUpper(*y)) return false;
  // Equal only if both words ended together: DePak against DePakGetVersion stops at NUL and G, so
  // a prefix does not match.
  return *x == *y;
}

}  // namespace

CommandRow FindCommand(const char *word) {
  for (int row = 0; row < kCommandCount; ++row)
    if (WordsMatch(word, kCommandTable[row])) return static_cast<CommandRow>(row);
  return kNoRow;
}
