/*
 * Reduces after every digit, so the remainder stays below 65536 and no length of text can overflow
 * it.
 */
#include "fuzz/reference_number.h"

#include <stdint.h>

int ReferenceSignedModulo65536(const char *text, size_t length) {
  const uint64_t kModulus = 65536;
  size_t at = 0;
  bool negative = false;
  if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  uint64_t remainder = 0;
  for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at)
    remainder = (remainder * 10 + static_cast<uint64_t>(text[at] - '0')) % kModulus;
  // The second reduction keeps 0 at 0 instead of 65536.
  if (negative) remainder = (kModulus - remainder) % kModulus;
  // 40000 becomes -25536.
  return remainder >= kModulus / 2 ? static_cast<int>(remainder) - static_cast<int>(kModulus)
                                   : static_cast<int>(remainder);
}
