/*
 * Turns text of a numbered Windows code page into UTF-8 through iconv. Choose only notes a code
 * page and its fallback; the next ToUtf8 opens the converter, which is then kept for later texts.
 * A conversion either succeeds as a whole or returns false with an empty result.
 */
#include "depak/engine/system/code_page.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>

namespace {

// iconv_open reports failure with this value, not with null; a null converter_ means that none is
// open.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv's name of a Windows code page: most are "CPnnn"; a few go by the
// standard they follow.
std::string IconvName(unsigned codePage) {
  char name[24];
  if (codePage == 65001) return "UTF-8";
  if (codePage == 20127) return "ASCII";
  if (codePage == 20932 || codePage == 51932) return "EUC-JP";
  if (codePage == 51936) return "EUC-CN";
  if (codePage == 51949) return "EUC-KR";
  if (codePage == 54936) return "GB18030";
  // The part number is the distance from 28590: 28605 gives "ISO-8859-15".
  if (codePage >= 28591 && codePage <= 28606) {
    snprintf(name, sizeof name, "ISO-8859-%u", codePage - 28590);
    return name;
  }
  snprintf(name, sizeof name, "CP%u", codePage);
  return name;
}

}  // namespace

unsigned DefaultNameCodePage() { return 932; }

CodePageText::~CodePageText() {
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
}

bool CodePageText::Open(unsigned codePage) {
  if (codePage == 0 || codePage > 65535) return false;
  iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
  if (converter == kNoConverter) return false;
  // The old converter is closed only once the new one is open, so a failed Open leaves the former
  // one usable.
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
  converter_ = converter;
  codePage_ = codePage;
  return true;
}

void CodePageText::Choose(unsigned codePage, unsigned fallback) {
  choicePending_ = true;
  chosen_ = codePage;
  fallback_ = fallback;
}

bool CodePageText::ToUtf8(const std::string &bytes, std::string *utf8) {
  utf8->clear();
  // When neither opens, a converter from before stays in use. The choice is dropped either way, so
  // a failing one is not tried again for each text.
  if (choicePending_ && !Open(chosen_)) Open(fallback_);
  choicePending_ = false;
  if (!converter_) return false;
  iconv_t converter = static_cast<iconv_t>(converter_);
  // Returns the converter to its initial shift state, which an earlier text that broke off may
  // have left changed.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // No code page takes more than four bytes of UTF-8 for one byte.
  std::string out(bytes.size() * 4 + 4, '\0');
  char *in = const_cast<char *>(bytes.data());
  size_t inLeft = bytes.size();
  char *at = &out[0];
  size_t outLeft = out.size();
  int saved = errno;
  // The second call, without input, writes out what the converter still holds back; invalid or
  // cut-off bytes make the whole conversion fail.
  bool whole = iconv(converter, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) &&
               iconv(converter, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1) &&
               inLeft == 0;
  errno = saved;
  if (!whole) return false;
  // outLeft is the room not used, so the string shrinks to the bytes written.
  out.resize(out.size() - outLeft);
  *utf8 = std::move(out);
  return true;
}
