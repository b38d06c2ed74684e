/*
 * Splits text in two ways that share no state. ReferenceSplit walks it byte by byte, skipping
 * separators and then building one element, until it meets the end. SplitOnSeparators knows
 * nothing of quotes and just collects runs of bytes above 0x20.
 */
#include "fuzz/reference_split.h"

namespace {

const unsigned kQuote = 0x22;
const unsigned kBlank = 0x20;

}  // namespace

std::vector<ReferenceElement> ReferenceSplit(const std::string &text) {
  // The end of the text reads as its terminating NUL.
  auto byteAt = [&text](size_t at) -> unsigned {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
  };
  std::vector<ReferenceElement> elements;
  size_t at = 0;
  for (;;) {
    while (byteAt(at) >= 0x01 && byteAt(at) <= kBlank) ++at;
    if (byteAt(at) == 0) return elements;
    ReferenceElement element = {std::string(), false};
    for (bool ended = false; !ended;) {
      unsigned byte = byteAt(at);
      if (!element.quoted && byte == kQuote) {
        element.quoted = true;
        // A quote inside a word discards what was gathered: ab"cd" gives only cd.
        element.bytes.clear();
        ++at;
      } else if (!element.quoted && byte > kBlank) {
        element.bytes.push_back(static_cast<char>(byte));
        ++at;
      } else if (element.quoted && byte == kQuote) {
        ++at;
        // The element ends at the closing quote, so "a"b gives a and b.
        ended = true;
      } else if (element.quoted && byte >= kBlank) {
        element.bytes.push_back(static_cast<char>(byte));
        ++at;
      } else {
        ended = true;  // a byte that ends the argument and is left for the next step
      }
    }
    elements.push_back(element);
  }
}

std::vector<std::string> SplitOnSeparators(const std::string &text) {
  std::vector<std::string> runs;
  std::string run;
  for (char c : text) {
    if (static_cast<unsigned char>(c) > kBlank) {
      run.push_back(c);
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  // The last run has no separator after it to store it.
  if (!run.empty()) runs.push_back(run);
  return runs;
}
