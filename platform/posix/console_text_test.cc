#include "platform/posix/console_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/messages.h"

namespace {

std::string Console(const std::string &text) {
  char *converted = ConsoleTextFromCp932(text.c_str());
  std::string result = converted ? converted : "(null)";
  free(converted);
  return result;
}

struct ConsoleCase {
  std::string cp932;
  std::string utf8;
};

TEST(ConsoleTextTest, ShowsTheProgramsTextsAndPathsReadably) {
  const ConsoleCase cases[] = {
      {kOutOfMemoryText, "メモリが不足しています"},
      {kLibraryNotLoadedText, "ライブラリのロードができません"},
      {kWorkFileErrorTitle, "OVAK.EXE エラー報告"},
      {std::string(kWorkFileErrorFormat), "ワークファイルが開けません : %s"},
      {"\xb1\xb2", "ｱｲ"},  // half-width katakana
      // A UTF-8 path inside a message stays as it is.
      {"open: /tmp/caf\xc3\xa9/\xe6\x97\xa5.txt", "open: /tmp/café/日.txt"},
      // Bytes that are neither, and control bytes, are shown, not dropped.
      {"a\x80z", "a\\x80z"},
      {"line\nbreak\x7f", "line\\x0Abreak\\x7F"},
      {"\x81", "\\x81"},
  };
  for (const ConsoleCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cp932));
    EXPECT_EQ(Console(c.cp932), c.utf8);
  }
}

}  // namespace
