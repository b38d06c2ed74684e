#include <windows.h>

#include "depak/worker/worker_tellers.h"

namespace {

bool Convert(UINT from, const char *text, std::wstring *wide) {
  int units = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (units <= 0) return false;
  wide->assign(static_cast<size_t>(units), L'\0');
  return MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text, -1, &(*wide)[0], units) == units;
}

}  // namespace

// The system's own rule: a drive, a server, the current drive's root or the
// current folder. A path that does not convert stays as it is.
std::string AbsolutePath(const char *path) {
  std::wstring wide;
  if (!Convert(CP_UTF8, path, &wide)) return path;
  DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return path;
  std::wstring full(units, L'\0');
  units = GetFullPathNameW(wide.c_str(), units, &full[0], nullptr);
  if (units == 0 || units >= full.size()) return path;
  full.resize(units);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return path;
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, &text[0], bytes, nullptr, nullptr);
  text.resize(static_cast<size_t>(bytes) - 1);
  return text;
}

std::string FolderPath(const char *path) { return AbsolutePath(path); }
