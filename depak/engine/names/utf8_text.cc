/*
 * Checks zero-terminated text by decoding it one character at a time and testing the code point
 * that results.
 */
#include "depak/engine/names/utf8_text.h"

#include <stdint.h>

namespace {

// Continuation bytes that follow a lead byte, or -1 for a byte that cannot lead.
int FollowerCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the check after decoding need not
  // cover that length.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

bool IsValidUtf8(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    int followers = FollowerCount(*p);
    if (followers < 0) return false;
    uint32_t code = *p & (0x7F >> followers);
    for (int i = 1; i <= followers; ++i) {
      // The terminating zero fails this test too, so a character cut short at the end is never
      // read past.
      if ((p[i] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[i] & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, which is below 0x800.
    bool overlong = (followers == 2 && code < 0x800) || (followers == 3 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += followers + 1;
  }
  return true;
}
