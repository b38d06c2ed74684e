// An independent statement of the command-line splitting rules, written as
// plainly as they read, to hold the real splitter against.
#pragma once

#include <string>
#include <vector>

struct ReferenceElement {
  std::string bytes;
  bool quoted;  // taken from a quoted part of the text
};

// Every argument of text (which holds no NUL), without any limit on their count.
std::vector<ReferenceElement> ReferenceSplit(const std::string &text);

// The runs of bytes above 0x20 between bytes 0x01 to 0x20: what splitting
// gives for a text without double quotes.
std::vector<std::string> SplitOnSeparators(const std::string &text);
