#include "profile/profile_text.h"

#include <string.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// One line of content: its text is [start, end), and the next line begins
// at next, past a CRLF, LF or CR.
struct Line {
  size_t start;
  size_t end;
  size_t next;
};

Line LineAt(const char *content, size_t length, size_t start) {
  Line line;
  line.start = start;
  size_t end = start;
  while (end < length && !IsLineEnd(content[end])) ++end;
  line.end = end;
  if (end < length)
    end += content[end] == '\r' && end + 1 < length && content[end + 1] == '\n' ? 2 : 1;
  line.next = end;
  return line;
}

ProfileSlice Trimmed(const char *bytes, size_t length) {
  while (length > 0 && IsBlank(*bytes)) ++bytes, --length;
  while (length > 0 && IsBlank(bytes[length - 1])) --length;
  return ProfileSlice{bytes, length};
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(ProfileSlice a, ProfileSlice b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i)
    if (AsciiLower(a.bytes[i]) != AsciiLower(b.bytes[i])) return false;
  return true;
}

enum LineKind { kOtherLine, kHeaderLine, kKeyLine };

// What a line is: a section header with its name, a key line with its name
// and its value (both without surrounding blanks), or anything else. A line
// without '=' is a key with an empty value, as the Windows functions read it;
// its value then stands, empty, right after the name.
struct ParsedLine {
  LineKind kind;
  ProfileSlice name;
  ProfileSlice value;
  bool hasEquals;
};

ParsedLine ParseLine(const char *content, Line line) {
  ParsedLine parsed = {kOtherLine, {nullptr, 0}, {nullptr, 0}, false};
  const char *text = content + line.start;
  const char *end = content + line.end;
  const char *first = text;
  while (first < end && IsBlank(*first)) ++first;
  if (first == end || *first == ';') return parsed;
  if (*first == '[') {
    const char *close = static_cast<const char *>(memchr(first, ']', end - first));
    if (close != nullptr) {
      parsed.kind = kHeaderLine;
      parsed.name = Trimmed(first + 1, close - first - 1);
      return parsed;
    }
  }
  const char *equals = static_cast<const char *>(memchr(first, '=', end - first));
  parsed.kind = kKeyLine;
  parsed.hasEquals = equals != nullptr;
  if (equals == nullptr) {
    parsed.name = Trimmed(first, end - first);
    parsed.value = ProfileSlice{parsed.name.bytes + parsed.name.length, 0};
    return parsed;
  }
  parsed.name = Trimmed(first, equals - first);
  parsed.value = Trimmed(equals + 1, end - equals - 1);
  return parsed;
}

size_t ByteOrderMarkLength(const char *content, size_t length) {
  return length >= 3 && memcmp(content, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

// Where section and key stand in content, and where a new key line of that
// section would go.
struct Location {
  bool sectionFound;
  bool keyFound;
  ProfileSlice rawValue;     // the key's value as it stands, quotes included
  bool keyHasEquals;         // false for a key line that is the bare name
  size_t newKeyAt;           // after the section's last key line, or its header
  bool newKeyAfterOpenLine;  // the line before newKeyAt has no line end
};

Location Locate(const char *content, size_t length, ProfileSlice section, ProfileSlice key) {
  Location location = {false, false, {nullptr, 0}, false, 0, false};
  bool inSection = false;
  for (size_t at = ByteOrderMarkLength(content, length); at < length;) {
    Line line = LineAt(content, length, at);
    ParsedLine parsed = ParseLine(content, line);
    at = line.next;
    if (parsed.kind == kHeaderLine) {
      // Only the first section of the name counts, so the search ends with it.
      if (inSection) break;
      inSection = NamesEqual(parsed.name, section);
      if (!inSection) continue;
      location.sectionFound = true;
    } else if (!inSection || parsed.kind != kKeyLine) {
      continue;
    } else if (NamesEqual(parsed.name, key)) {
      location.keyFound = true;
      location.rawValue = parsed.value;
      location.keyHasEquals = parsed.hasEquals;
      return location;
    }
    location.newKeyAt = line.next;
    location.newKeyAfterOpenLine = line.next == line.end;
  }
  return location;
}

ProfileSlice WithoutQuotes(ProfileSlice value) {
  if (value.length >= 2 && value.bytes[0] == '"' && value.bytes[value.length - 1] == '"')
    return ProfileSlice{value.bytes + 1, value.length - 2};
  return value;
}

ProfileSlice FirstLineEnd(const char *content, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (content[i] == '\n') return ProfileSlice{"\n", 1};
    if (content[i] == '\r')
      return i + 1 < length && content[i + 1] == '\n' ? ProfileSlice{"\r\n", 2}
                                                      : ProfileSlice{"\r", 1};
  }
  return ProfileSlice{"\n", 1};
}

bool HasLineEndByte(ProfileSlice text) {
  for (size_t i = 0; i < text.length; ++i)
    if (IsLineEnd(text.bytes[i])) return true;
  return false;
}

// A name that, written into its line, reads back as that same name.
bool IsStorableSection(ProfileSlice section) {
  return section.length > 0 && !HasLineEndByte(section) &&
         memchr(section.bytes, ']', section.length) == nullptr;
}

bool IsStorableKey(ProfileSlice key) {
  return key.length > 0 && !HasLineEndByte(key) && key.bytes[0] != ';' && key.bytes[0] != '[' &&
         memchr(key.bytes, '=', key.length) == nullptr;
}

void Append(ProfileEdit *edit, ProfileSlice piece) {
  edit->inserted[edit->insertedCount++] = piece;
}

void AppendKeyLine(ProfileEdit *edit, ProfileSlice key, ProfileSlice value, ProfileSlice lineEnd) {
  Append(edit, key);
  Append(edit, ProfileSlice{"=", 1});
  Append(edit, value);
  Append(edit, lineEnd);
}

// Copies length bytes to out and returns the end; content of an empty file may be null.
char *CopyBytes(char *out, const char *bytes, size_t length) {
  if (length > 0) memcpy(out, bytes, length);
  return out + length;
}

}  // namespace

bool ProfileFindValue(const char *content, size_t contentLength, const char *section,
                      const char *key, ProfileSlice *value) {
  Location location =
      Locate(content, contentLength, Trimmed(section, strlen(section)), Trimmed(key, strlen(key)));
  if (!location.keyFound) return false;
  *value = WithoutQuotes(location.rawValue);
  return true;
}

uint16_t ProfileIntFromText(const char *text, size_t length) {
  size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = i < length && text[i] == '-';
  if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
  uint32_t number = 0;  // wraps, as a 32-bit conversion would
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  if (negative) number = 0u - number;
  return static_cast<uint16_t>(number);
}

uint16_t ProfileIntFromContent(const char *content, size_t contentLength, const char *section,
                               const char *key, int16_t defaultValue) {
  ProfileSlice value;
  if (!ProfileFindValue(content, contentLength, section, key, &value) || value.length == 0)
    return static_cast<uint16_t>(defaultValue);
  return ProfileIntFromText(value.bytes, value.length);
}

ProfileEditPlan ProfilePlanEdit(const char *content, size_t contentLength, const char *section,
                                const char *key, const char *value, ProfileEdit *edit) {
  ProfileSlice sectionName = Trimmed(section, strlen(section));
  ProfileSlice keyName = Trimmed(key, strlen(key));
  ProfileSlice valueText = {value, strlen(value)};
  if (!IsStorableSection(sectionName) || !IsStorableKey(keyName) || HasLineEndByte(valueText))
    return kProfileEditRefused;

  Location location = Locate(content, contentLength, sectionName, keyName);
  edit->removedLength = 0;
  edit->insertedCount = 0;
  if (location.keyFound) {
    ProfileSlice old = location.rawValue;
    if (old.length == valueText.length && memcmp(old.bytes, value, old.length) == 0)
      return kProfileEditNotNeeded;
    edit->keptHead = static_cast<size_t>(old.bytes - content);
    edit->removedLength = old.length;
    if (!location.keyHasEquals) Append(edit, ProfileSlice{"=", 1});
    Append(edit, valueText);
    return kProfileEditMade;
  }

  ProfileSlice lineEnd = FirstLineEnd(content, contentLength);
  if (location.sectionFound) {
    edit->keptHead = location.newKeyAt;
    if (location.newKeyAfterOpenLine) Append(edit, lineEnd);
    AppendKeyLine(edit, keyName, valueText, lineEnd);
    return kProfileEditMade;
  }

  edit->keptHead = contentLength;
  bool hasText = contentLength > ByteOrderMarkLength(content, contentLength);
  if (hasText && !IsLineEnd(content[contentLength - 1])) Append(edit, lineEnd);
  Append(edit, ProfileSlice{"[", 1});
  Append(edit, sectionName);
  Append(edit, ProfileSlice{"]", 1});
  Append(edit, lineEnd);
  AppendKeyLine(edit, keyName, valueText, lineEnd);
  return kProfileEditMade;
}

size_t ProfileEditedLength(size_t contentLength, const ProfileEdit *edit) {
  size_t length = contentLength - edit->removedLength;
  for (size_t i = 0; i < edit->insertedCount; ++i) length += edit->inserted[i].length;
  return length;
}

void ProfileApplyEdit(const char *content, size_t contentLength, const ProfileEdit *edit,
                      char *out) {
  out = CopyBytes(out, content, edit->keptHead);
  for (size_t i = 0; i < edit->insertedCount; ++i)
    out = CopyBytes(out, edit->inserted[i].bytes, edit->inserted[i].length);
  size_t tail = edit->keptHead + edit->removedLength;
  CopyBytes(out, content + tail, contentLength - tail);
}
