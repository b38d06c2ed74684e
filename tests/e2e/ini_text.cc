/*
 * Cuts INI text into lines and answers questions about its keys through one shared walk.
 * ForEachKey drops a leading byte order mark, uses SectionOf to follow whether it is inside the
 * wanted section, and hands trimmed name and value pairs to a visitor. The lookup and the count
 * differ just in their visitor, so both see the same key lines.
 */
#include "tests/e2e/ini_text.h"

#include <strings.h>

namespace {

std::string Trimmed(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string &a, const std::string &b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string> SectionOf(const std::string &line) {
  std::string trimmed = Trimmed(line);
  // front and back need a non-empty string, so the size test comes first; "[]" passes and gives an
  // empty name.
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Trimmed(trimmed.substr(1, trimmed.size() - 2));
}

// Calls visit(name, value) for each key line of the sections named section.
template <typename Visit>
void ForEachKey(const std::string &text, const std::string &section, Visit visit) {
  bool inSection = false;
  const std::string byteOrderMark = "\xEF\xBB\xBF";
  bool marked = text.compare(0, byteOrderMark.size(), byteOrderMark) == 0;
  for (const std::string &line : IniLines(marked ? text.substr(byteOrderMark.size()) : text)) {
    if (std::optional<std::string> name = SectionOf(line)) {
      inSection = SameName(*name, section);
      continue;
    }
    size_t equals = line.find('=');
    // A line that holds '=' is not blank, so index 0 exists by the time it is read;
    // ";CursorMode=4" is dropped here.
    if (!inSection || equals == std::string::npos || Trimmed(line)[0] == ';') continue;
    visit(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
  }
}

}  // namespace

std::vector<std::string> IniLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // A CRLF pair ends one line, not two: in "a\r\nb" end moves from 1 to 2, so the next line
    // starts at 3.
    if (text.compare(end, 2, "\r\n") == 0) ++end;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> IniValue(const std::string &text, const std::string &section,
                                    const std::string &key) {
  std::optional<std::string> found;
  ForEachKey(text, section, [&](const std::string &name, const std::string &value) {
    // An empty value counts as found, so a later duplicate cannot replace it.
    if (!found && SameName(name, key)) found = value;
  });
  return found;
}

int IniKeyCount(const std::string &text, const std::string &section, const std::string &key) {
  int count = 0;
  ForEachKey(text, section, [&](const std::string &name, const std::string &) {
    if (SameName(name, key)) ++count;
  });
  return count;
}

bool IniIsWellFormed(const std::string &text) {
  for (const std::string &line : IniLines(text)) {
    std::string trimmed = Trimmed(line);
    // A name must stand before the sign, so "=5" is no key line.
    bool keyLine = trimmed.find('=') != std::string::npos && trimmed[0] != '=';
    if (!trimmed.empty() && trimmed[0] != ';' && !SectionOf(line) && !keyLine) return false;
  }
  return true;
}
