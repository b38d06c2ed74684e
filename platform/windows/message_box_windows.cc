// The texts are code page 932 bytes. They are converted from that code page
// explicitly and shown through the wide interface, so that they read
// correctly whatever code page the system runs with.

#include <string.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

const UINT kTextCodePage = 932;

// The program's texts are constants or formatted by PlatformFormat, which
// gives at most 1024 bytes; no byte becomes more than one UTF-16 unit.
const int kMostTextBytes = 1024;

struct WideText {
  wchar_t units[kMostTextBytes + 1];
};

// Converts text, cut to kMostTextBytes bytes, into wide; no heap is needed,
// so the out-of-memory message can be shown too.
void WideFromCp932(const char *text, WideText *wide) {
  size_t length = strlen(text);
  int bytes = length < kMostTextBytes ? static_cast<int>(length) : kMostTextBytes;
  int units = MultiByteToWideChar(kTextCodePage, 0, text, bytes, wide->units, kMostTextBytes);
  wide->units[units > 0 ? units : 0] = L'\0';
}

}  // namespace

void PlatformMessageBox(const char *text, const char *title, uint16_t style) {
  static WideText wideText, wideTitle;
  WideFromCp932(text, &wideText);
  WideFromCp932(title, &wideTitle);
  MessageBoxW(nullptr, wideText.units, wideTitle.units, style);
}
