#include "depak/engine/names/name_as_read.h"

#include <stdio.h>

#include <algorithm>

#include "depak/engine/names/utf8_text.h"
#include "depak/engine/system/code_page.h"

namespace {

// Every byte from 0x80 up as %XX (upper-case hex), the others as they are.
std::string EscapedBytes(const std::string &bytes) {
  std::string escaped;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
      continue;
    }
    char text[4];
    snprintf(text, sizeof text, "%%%02X", byte);
    escaped += text;
  }
  return escaped;
}

}  // namespace

NameReading ReadStoredName(const std::string &bytes, CodePageText *codePage,
                           bool backslashSeparates, std::string *name) {
  NameReading reading = NameReading::kUtf8;
  if (IsValidUtf8(bytes.c_str())) {
    *name = bytes;
  } else if (codePage && codePage->ToUtf8(bytes, name) && IsValidUtf8(name->c_str())) {
    reading = NameReading::kCodePage;
  } else {
    *name = EscapedBytes(bytes);
    reading = NameReading::kEscaped;
  }
  // Only after the conversion: in code page 932 the byte 0x5C is also the
  // second half of characters such as U+8868.
  if (backslashSeparates) std::replace(name->begin(), name->end(), '\\', '/');
  return reading;
}
