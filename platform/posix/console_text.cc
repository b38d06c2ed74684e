#include "platform/posix/console_text.h"

#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

typedef const unsigned char *Bytes;

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// Length of the well-formed UTF-8 multi-byte sequence at p, or 0.
size_t Utf8SequenceLength(Bytes p) {
  if (InRange(p[0], 0xC2, 0xDF)) return InRange(p[1], 0x80, 0xBF) ? 2 : 0;
  unsigned char low = 0x80, high = 0xBF;
  size_t length;
  if (InRange(p[0], 0xE0, 0xEF)) {
    length = 3;
    if (p[0] == 0xE0) low = 0xA0;
    if (p[0] == 0xED) high = 0x9F;
  } else if (InRange(p[0], 0xF0, 0xF4)) {
    length = 4;
    if (p[0] == 0xF0) low = 0x90;
    if (p[0] == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(p[1], low, high)) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!InRange(p[i], 0x80, 0xBF)) return 0;
  return length;
}

// Length of the code page 932 character at p: 1 for half-width katakana,
// 2 for a double-byte character, 0 for neither.
size_t Cp932CharacterLength(Bytes p) {
  if (InRange(p[0], 0xA1, 0xDF)) return 1;
  bool lead = InRange(p[0], 0x81, 0x9F) || InRange(p[0], 0xE0, 0xFC);
  bool trail = InRange(p[1], 0x40, 0x7E) || InRange(p[1], 0x80, 0xFC);
  return lead && trail ? 2 : 0;
}

// Converts one code page 932 character; false when the converter refuses it.
bool ConvertCharacter(iconv_t converter, Bytes p, size_t length, char **out) {
  char *in = const_cast<char *>(reinterpret_cast<const char *>(p));
  size_t inLeft = length;
  size_t outLeft = 4;
  return iconv(converter, &in, &inLeft, out, &outLeft) != static_cast<size_t>(-1);
}

}  // namespace

char *ConsoleTextFromCp932(const char *text) {
  size_t size = strlen(text);
  // The longest output per input byte is an escape of four bytes.
  char *result = static_cast<char *>(malloc(size * 4 + 1));
  if (result == nullptr) return nullptr;
  iconv_t converter = iconv_open("UTF-8", "CP932");
  char *out = result;
  for (Bytes p = reinterpret_cast<Bytes>(text); *p != '\0';) {
    if (InRange(*p, 0x20, 0x7E)) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    size_t length = Utf8SequenceLength(p);
    if (length > 0) {
      memcpy(out, p, length);
      out += length;
      p += length;
      continue;
    }
    length = Cp932CharacterLength(p);
    if (length > 0 && converter != reinterpret_cast<iconv_t>(-1) &&
        ConvertCharacter(converter, p, length, &out)) {
      p += length;
      continue;
    }
    out += snprintf(out, 5, "\\x%02X", *p++);
  }
  *out = '\0';
  if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  return result;
}
