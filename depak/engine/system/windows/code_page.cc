#include "depak/engine/system/code_page.h"

#include <windows.h>

#include "depak/engine/system/windows/wide_text.h"

unsigned DefaultNameCodePage() { return GetOEMCP(); }

CodePageText::~CodePageText() = default;

bool CodePageText::Open(unsigned codePage) {
  if (codePage == 0 || codePage > 65535 || !IsValidCodePage(codePage)) return false;
  codePage_ = codePage;
  return true;
}

// Opening is a check of the number here, as cheap at once as later.
void CodePageText::Choose(unsigned codePage, unsigned fallback) {
  if (!Open(codePage)) Open(fallback);
}

bool CodePageText::ToUtf8(const std::string &bytes, std::string *utf8) {
  utf8->clear();
  if (codePage_ == 0) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > 0x7fffffff) return false;
  // MB_ERR_INVALID_CHARS: a byte the code page lacks fails the name rather
  // than turning into a default character that would hide it.
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, bytes.data(), size, &wide[0], length) !=
      length)
    return false;
  return Utf8FromWide(wide.c_str(), utf8);
}
