/*
 * Converts between UTF-8 and UTF-16 in two passes, one to measure and one to fill, after clearing
 * the output, so malformed input leaves it empty.
 */
#include "depak/engine/system/windows/wide_text.h"

#include <errno.h>
#include <windows.h>

bool WideFromUtf8(const char *utf8, std::wstring *wide) {
  wide->clear();
  if (utf8[0] == '\0') return true;
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (length <= 0) {
    errno = EILSEQ;
    return false;
  }
  wide->resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &(*wide)[0], length);
  // A length of -1 makes the count include the terminator: "ab" measures 3 and is cut to 2.
  wide->resize(static_cast<size_t>(length) - 1);
  return true;
}

bool Utf8FromWide(const wchar_t *wide, std::string *utf8) {
  utf8->clear();
  if (wide[0] == L'\0') return true;
  int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  // The strict flag makes an unpaired surrogate fail here, before the output is resized.
  if (length <= 0) {
    errno = EILSEQ;
    return false;
  }
  utf8->resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, &(*utf8)[0], length, nullptr,
                      nullptr);
  utf8->resize(static_cast<size_t>(length) - 1);
  return true;
}
