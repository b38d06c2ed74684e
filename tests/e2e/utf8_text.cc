#include "tests/e2e/utf8_text.h"

#include <iconv.h>

#include <vector>

bool IsUtf8(const std::string &text) {
  // The converter refuses every ill-formed sequence, so a conversion that
  // reads the whole text proves it well formed.
  iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  std::vector<char> output(text.size() * 2 + 2);
  char *in = &input[0];
  size_t inLeft = input.size();
  char *out = output.data();
  size_t outLeft = output.size();
  bool whole = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  return whole && inLeft == 0;
}
