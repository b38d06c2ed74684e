// On a console the text goes as UTF-16 through WriteConsoleW, which shows
// every character whatever the console's code page; redirected, it stays
// UTF-8 bytes.
#include "cli/text_output.h"

#include <windows.h>

#include <string>

namespace {

HANDLE Handle(TextStream stream) {
  return GetStdHandle(stream == TextStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails on files and pipes, which is how redirection is told; a process without
// standard handles may get null here.
bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

bool WriteBytes(HANDLE handle, const char *text, size_t length) {
  while (length > 0) {
    // WriteFile counts in a DWORD, so longer text goes in pieces of at most 1 GiB.
    DWORD piece = length > 1u << 30 ? 1u << 30 : static_cast<DWORD>(length);
    DWORD written = 0;
    // A write that takes nothing counts as failure; otherwise the loop might never end.
    if (!WriteFile(handle, text, piece, &written, nullptr) || written == 0) return false;
    text += written;
    length -= written;
  }
  return true;
}

bool WriteConsoleText(HANDLE handle, const char *text, size_t length) {
  // MultiByteToWideChar treats a length of 0 as an error.
  if (length == 0) return true;
  // This first call only counts: the bytes C3 A9 give one unit, a four-byte character two.
  int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  if (units <= 0) return WriteBytes(handle, text, length);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), &wide[0], units);
  const wchar_t *at = wide.data();
  DWORD left = static_cast<DWORD>(units);
  while (left > 0) {
    DWORD written = 0;
    // A partial write goes on from the first UTF-16 unit not taken.
    if (!WriteConsoleW(handle, at, left, &written, nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool WriteText(TextStream stream, const char *text, size_t length) {
  HANDLE handle = Handle(stream);
  return IsConsole(handle) ? WriteConsoleText(handle, text, length)
                           : WriteBytes(handle, text, length);
}
