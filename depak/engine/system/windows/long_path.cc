#include "depak/engine/system/windows/long_path.h"

#include <errno.h>
#include <windows.h>

#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

namespace {

const wchar_t kLongPrefix[] = L"\\\\?\\";
const wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring &text, const wchar_t *prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

bool LongPathOf(const std::string &path, std::wstring *longPath) {
  std::wstring wide;
  return WideFromUtf8(path.c_str(), &wide) && LongPathOfWide(wide.empty() ? L"." : wide, longPath);
}

std::wstring ShortFormOf(const std::wstring &longPath) {
  // The UNC prefix begins with the plain one, so it is tested first; otherwise
  // \\?\UNC\server\share would become UNC\server\share, a relative name.
  if (StartsWith(longPath, kLongUncPrefix))
    return L"\\\\" + longPath.substr(wcslen(kLongUncPrefix));
  if (StartsWith(longPath, kLongPrefix)) return longPath.substr(wcslen(kLongPrefix));
  return longPath;
}

bool LongPathOfWide(const std::wstring &wide, std::wstring *longPath) {
  // A name that already has the prefix is kept as it is: ".." or '/' in it is not resolved.
  if (StartsWith(wide, kLongPrefix)) {
    *longPath = wide;
    return true;
  }
  // The size asked for counts the closing null and the length returned later does not, so a length
  // that reaches size means the path grew between the calls.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  DWORD length = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) {
    FailFromLastError();
    return false;
  }
  full.resize(length);
  if (StartsWith(full, L"\\\\.\\") || StartsWith(full, kLongPrefix))
    *longPath = full;  // a device path is already whole
  else if (StartsWith(full, L"\\\\"))
    *longPath = kLongUncPrefix + full.substr(2);
  else
    *longPath = kLongPrefix + full;
  return true;
}

size_t LongPathRootLength(const std::wstring &longPath) {
  size_t start = wcslen(kLongPrefix);
  size_t separators = 1;  // C:\ .
  if (StartsWith(longPath, kLongUncPrefix)) {
    start = wcslen(kLongUncPrefix);
    separators = 2;  // server\share\ .
  }
  // \\?\C:\a starts at 4 and gives 7; \\?\UNC\server\share\a starts at 8 and gives 21. With too
  // few separators the whole length is the root.
  size_t end = start;
  for (size_t seen = 0; seen < separators && end != std::wstring::npos; ++seen) {
    end = longPath.find(L'\\', end);
    if (end != std::wstring::npos) ++end;
  }
  return end == std::wstring::npos ? longPath.size() : end;
}
