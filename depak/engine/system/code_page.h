// Text in a legacy code page (932, 437, 1252, ...), as archives made on older
// systems hold their names, turned into UTF-8: through iconv on Linux and
// MultiByteToWideChar on Windows.
#pragma once

#include <string>

// The code page that names are read in when neither the command nor the
// caller's options choose one: the system's OEM code page on Windows, 932
// elsewhere.
unsigned DefaultNameCodePage();

// One code page, opened once for many names. Not for use by two threads at once.
class CodePageText {
 public:
  CodePageText() = default;
  ~CodePageText();
  CodePageText(const CodePageText &) = delete;
  CodePageText &operator=(const CodePageText &) = delete;

  // False when the system cannot convert from codePage (1 to 65535).
  bool Open(unsigned codePage);
  // Opens codePage, or fallback where the system cannot convert from it,
  // once a text needs it: most names are UTF-8, and on Linux a converter is
  // a library loaded (a tenth of a millisecond).
  void Choose(unsigned codePage, unsigned fallback);
  // The code page opened; a chosen one is opened by ToUtf8.
  unsigned codePage() const { return codePage_; }

  // The UTF-8 of bytes in the code page; false when they are not text in it
  // (or nothing was opened), and utf8 is then left empty.
  bool ToUtf8(const std::string &bytes, std::string *utf8);

 private:
  unsigned codePage_ = 0;
  bool choicePending_ = false;  // Choose's, until ToUtf8 opens one of them
  unsigned chosen_ = 0, fallback_ = 0;
  void *converter_ = nullptr;  // iconv's descriptor on Linux
};
