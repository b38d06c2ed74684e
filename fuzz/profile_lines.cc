/*
 * Reads profile text line by line and keeps no state between calls. KeysInContent cuts the content
 * at CR, LF or CR LF, has ScanLine classify each piece, and pairs each key name with the latest
 * header above it. Keys before the first header are dropped, while repeated names stay, in file
 * order.
 */
#include "fuzz/profile_lines.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

const char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool IsLineEndByte(char c) { return c == '\r' || c == '\n'; }

size_t LineEndLengthAt(const std::string &text, size_t at) {
  if (at >= text.size() || !IsLineEndByte(text[at])) return 0;
  // compare stops at the end of the text, so a CR as the last byte gives 1.
  return text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
}

std::string TrimBlanks(const std::string &text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool SameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

ScannedLineKind ScanLine(const std::string &line, std::string *name) {
  std::string text = TrimBlanks(line);
  if (text.empty() || text[0] == ';') return kScannedOther;
  size_t close = text.find(']');
  if (text[0] == '[' && close != std::string::npos) {
    *name = TrimBlanks(text.substr(1, close - 1));
    return kScannedHeader;
  }
  // A "[" with no "]" gets here too, and without "=" the whole line is the name: "[ab" is a key
  // named "[ab".
  size_t equals = text.find('=');
  *name = TrimBlanks(text.substr(0, equals));
  return kScannedKey;
}

std::vector<SectionKey> KeysInContent(const std::string &content) {
  std::vector<SectionKey> keys;
  bool inSection = false;
  std::string section;
  size_t at = content.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  while (at < content.size()) {
    size_t end = at;
    while (end < content.size() && !IsLineEndByte(content[end])) ++end;
    std::string name;
    ScannedLineKind kind = ScanLine(content.substr(at, end - at), &name);
    if (kind == kScannedHeader) {
      // A flag of its own, because "[]" opens a section whose name is empty.
      inSection = true;
      section = name;
    } else if (kind == kScannedKey && inSection) {
      keys.push_back({section, name});
    }
    at = end + LineEndLengthAt(content, end);
  }
  return keys;
}

std::string ReadingOfValue(const std::string &value) {
  std::string text = TrimBlanks(value);
  // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes stay.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

std::string FirstLineEndOf(const std::string &content) {
  for (size_t at = 0; at < content.size(); ++at)
    if (IsLineEndByte(content[at])) return content.substr(at, LineEndLengthAt(content, at));
  return "\n";
}
