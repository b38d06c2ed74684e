// depak.exe: the arguments as the system holds them, UTF-16, turned into
// UTF-8 for the library, so any name works whatever the ANSI code page.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/depak_run.h"

namespace {

std::string Utf8(const wchar_t *wide) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
  text.resize(static_cast<size_t>(bytes - 1));
  return text;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  return RunDepak(arguments);
}
