// wvsprintfA knows no buffer size and writes at most 1024 characters and
// its NUL, so it formats into a block of that size, which is then cut to fit.

#include <stdarg.h>
#include <string.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

const size_t kMostFormatted = 1025;

}  // namespace

void PlatformFormat(char *buffer, size_t bufferSize, const char *format, ...) {
  if (bufferSize == 0) return;
  char formatted[kMostFormatted];
  va_list arguments;
  va_start(arguments, format);
  int length = wvsprintfA(formatted, format, arguments);
  va_end(arguments);
  size_t kept = length > 0 ? static_cast<size_t>(length) : 0;
  if (kept > bufferSize - 1) kept = bufferSize - 1;
  memcpy(buffer, formatted, kept);
  buffer[kept] = '\0';
}
