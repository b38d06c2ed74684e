// A second, deliberately simple reading of profile content, kept apart from
// the one under test: which lines are headers and key lines, which keys each
// section holds, and what a stored value reads back as.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

bool IsLineEndByte(char c);

// Length of the line end at text[at]: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
size_t LineEndLengthAt(const std::string &text, size_t at);

std::string TrimBlanks(const std::string &text);

// Equal without regard to the case of ASCII letters.
bool SameName(const std::string &a, const std::string &b);

enum ScannedLineKind { kScannedOther, kScannedHeader, kScannedKey };

// What one line (without its line end) is, and the header's or key's name.
ScannedLineKind ScanLine(const std::string &line, std::string *name);

struct SectionKey {
  std::string section;
  std::string key;
};

// The names of every key line that stands under a section header, in order.
std::vector<SectionKey> KeysInContent(const std::string &content);

// What a value written after "key=" reads back as: without the blanks
// around it and one pair of enclosing double quotes.
std::string ReadingOfValue(const std::string &value);

// The line end that new lines take: the content's first one, or LF.
std::string FirstLineEndOf(const std::string &content);
