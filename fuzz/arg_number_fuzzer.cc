// ParseArgNumber on any text, against an exact reduction of the number that
// the text writes after its leading white space.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_text.h"
#include "fuzz/reference_number.h"
#include "settings/arg_number.h"

namespace {

// Tab, line feed, vertical tab, form feed, carriage return and the blank.
bool IsLeadingWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = TextUpToNul(data, size);
  std::vector<char> cText = ExactCText(text);
  size_t start = 0;
  while (start < text.size() && IsLeadingWhiteSpace(text[start])) ++start;
  int expected = ReferenceSignedModulo65536(text.data() + start, text.size() - start);
  FuzzRequire(ParseArgNumber(cText.data()) == expected,
              "ParseArgNumber gives the written number modulo 65536");
  return 0;
}
