#include "depak/library/windows/ansi_text.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

// The caller's code page may itself be UTF-8, which takes no flags and no
// replacement character.
bool AnsiIsUtf8(void) { return GetACP() == CP_UTF8; }

wchar_t *WideFrom(UINT codePage, const char *text) {
  int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  wchar_t *wide = units > 0 ? static_cast<wchar_t *>(malloc(units * sizeof(wchar_t))) : nullptr;
  if (wide && MultiByteToWideChar(codePage, 0, text, -1, wide, units) != units) {
    free(wide);
    return nullptr;
  }
  return wide;
}

// Bytes of the first `units` of wide in codePage, or written into bytes
// (room for byteRoom) when it is not null.
int Narrow(UINT codePage, const wchar_t *wide, int units, char *bytes, int byteRoom) {
  bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && AnsiIsUtf8());
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  return WideCharToMultiByte(codePage, flags, wide, units, bytes, byteRoom, utf8 ? nullptr : "?",
                             nullptr);
}

// How many units of wide, taken whole characters at a time, fit in room bytes.
int UnitsThatFit(const wchar_t *wide, size_t room) {
  int units = 0;
  size_t used = 0;
  while (wide[units] != L'\0') {
    int step = IS_HIGH_SURROGATE(wide[units]) && IS_LOW_SURROGATE(wide[units + 1]) ? 2 : 1;
    int bytes = Narrow(CP_ACP, wide + units, step, nullptr, 0);
    if (bytes <= 0 || used + static_cast<size_t>(bytes) > room) break;
    used += static_cast<size_t>(bytes);
    units += step;
  }
  return units;
}

}  // namespace

char *Utf8FromWide(const wchar_t *wide) {
  int length = Narrow(CP_UTF8, wide, -1, nullptr, 0);
  char *text = length > 0 ? static_cast<char *>(malloc(static_cast<size_t>(length))) : nullptr;
  if (text && Narrow(CP_UTF8, wide, -1, text, length) != length) {
    free(text);
    return nullptr;
  }
  return text;
}

char *Utf8FromAnsi(const char *text) {
  wchar_t *wide = WideFrom(CP_ACP, text);
  char *utf8 = wide ? Utf8FromWide(wide) : nullptr;
  free(wide);
  return utf8;
}

bool AnsiFromUtf8(const char *utf8, char *output, size_t outputSize) {
  output[0] = '\0';
  wchar_t *wide = WideFrom(CP_UTF8, utf8);
  if (!wide) return false;
  // ANSI text is never longer than the same UTF-8, so what the engine fitted
  // fits; the cut at whole characters is for whatever would not.
  int length = Narrow(CP_ACP, wide, -1, nullptr, 0);
  bool converted;
  if (length > 0 && static_cast<size_t>(length) <= outputSize + 1) {
    converted = Narrow(CP_ACP, wide, -1, output, length) == length;
  } else {
    int units = UnitsThatFit(wide, outputSize);
    int written = units > 0 ? Narrow(CP_ACP, wide, units, output, static_cast<int>(outputSize)) : 0;
    converted = units == 0 || written > 0;
    output[written > 0 ? written : 0] = '\0';
  }
  free(wide);
  if (!converted) output[0] = '\0';
  return converted;
}
