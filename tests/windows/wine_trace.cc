#include "tests/windows/wine_trace.h"

#include <ctype.h>
#include <stdlib.h>

#include <string>

namespace {

const char kBoxCall[] = "Call user32.MessageBoxW(";
const unsigned long kErrorStyle = 0x2010;

// Wine's debug lines start with the thread's number in hex and a colon.
bool IsWineDebugLine(const std::string &line) {
  size_t digits = 0;
  while (digits < line.size() && isxdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  return digits >= 4 && digits < line.size() && line[digits] == ':';
}

void AppendUtf8(unsigned long code, std::string *out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The unit of the escape whose backslash is at *i, leaving *i on its last character.
unsigned long EscapedUnit(const std::string &line, size_t *i) {
  char e = line[++*i];
  switch (e) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case '"':
    case '\\':
      return static_cast<unsigned char>(e);
    default:
      unsigned long unit = strtoul(line.substr(*i, 4).c_str(), nullptr, 16);
      *i += 3;
      return unit;
  }
}

// Reads a traced wide string L"..." from line at *at, leaving *at after it.
// Wine writes \n, \r, \t, \", \\ and \XXXX (a UTF-16 unit in hex), and "..."
// after a string that it cut.
bool ReadTracedString(const std::string &line, size_t *at, std::string *text) {
  size_t open = line.find("L\"", *at);
  if (open == std::string::npos) return false;
  unsigned long pendingHigh = 0;
  for (size_t i = open + 2; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *at = i + 1;
      if (line.compare(*at, 3, "...") == 0) *text += "...";
      return true;
    }
    unsigned long unit = static_cast<unsigned char>(c);
    if (c == '\\' && i + 1 < line.size()) unit = EscapedUnit(line, &i);
    if (unit >= 0xD800 && unit < 0xDC00) {
      pendingHigh = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000 && pendingHigh != 0)
      unit = 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00);
    pendingHigh = 0;
    AppendUtf8(unit, text);
  }
  return false;
}

// "TITLE: TEXT" of one traced call, or the line itself when it cannot be read.
std::string BoxLine(const std::string &line, size_t callAt) {
  size_t at = callAt + sizeof kBoxCall - 1;
  char *end;
  unsigned long owner = strtoul(line.c_str() + at, &end, 16);
  at = static_cast<size_t>(end - line.c_str());
  std::string text, title;
  if (!ReadTracedString(line, &at, &text) || !ReadTracedString(line, &at, &title) ||
      at >= line.size() || line[at] != ',')
    return "unreadable trace: " + line;
  unsigned long style = strtoul(line.c_str() + at + 1, nullptr, 16);
  std::string box = title + ": " + text;
  if (owner != 0 || style != kErrorStyle) {
    char note[64];
    snprintf(note, sizeof note, " (owner %lx, style %lx)", owner, style);
    box += note;
  }
  return box;
}

}  // namespace

std::string MessageBoxLines(const std::string &trace) {
  std::string boxes, others;
  for (size_t start = 0; start < trace.size();) {
    size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    std::string line = trace.substr(start, end - start);
    start = end + 1;
    size_t callAt = line.find(kBoxCall);
    if (IsWineDebugLine(line)) {
      if (callAt != std::string::npos) boxes += BoxLine(line, callAt) + "\n";
    } else {
      others += line + "\n";
    }
  }
  return boxes + others;
}
