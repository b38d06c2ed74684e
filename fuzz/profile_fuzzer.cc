// Stores a value under a section and key in any profile content and checks
// the result with the readers: the key reads as the value, every other key
// reads as before, and only the key's line (or a new line) changed.
//
// Data: one mode byte, the lengths of the section, key and value names (one
// byte each), those three (each up to its first NUL), then the content. One
// input in 32, chosen by the mode byte, also goes through the real file.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_text.h"
#include "fuzz/profile_file_check.h"
#include "fuzz/profile_lines.h"
#include "profile/profile_text.h"

namespace {

struct EditInput {
  bool throughFile;
  std::string section;
  std::string key;
  std::string value;
  std::string content;
};

bool DecodeInput(const uint8_t *data, size_t size, EditInput *input) {
  const size_t kHeaderBytes = 4;
  if (size < kHeaderBytes) return false;
  input->throughFile = data[0] % 32 == 0;
  size_t at = kHeaderBytes;
  auto take = [&](size_t length) {
    if (length > size - at) length = size - at;
    std::string name = TextUpToNul(data + at, length);
    at += length;
    return name;
  };
  input->section = take(data[1]);
  input->key = take(data[2]);
  input->value = take(data[3]);
  input->content.assign(reinterpret_cast<const char *>(data + at), size - at);
  return true;
}

// Content in a block of exactly its size, so that AddressSanitizer sees any
// read past its end.
std::vector<char> ExactBytes(const std::string &content) {
  return std::vector<char>(content.begin(), content.end());
}

struct KeyReading {
  bool found;
  std::string value;
  size_t offset;  // of the value in the content
};

KeyReading ReadKey(const std::vector<char> &content, const std::string &section,
                   const std::string &key) {
  ProfileSlice value;
  if (!ProfileFindValue(content.data(), content.size(), section.c_str(), key.c_str(), &value))
    return {false, std::string(), 0};
  FuzzRequire(value.bytes >= content.data() &&
                  value.bytes + value.length <= content.data() + content.size(),
              "a value lies inside the content");
  return {true, std::string(value.bytes, value.length),
          static_cast<size_t>(value.bytes - content.data())};
}

// Whether the names and the value fit one header line and one key line that
// read back as themselves.
bool LineCanCarry(const EditInput &input) {
  std::string section = TrimBlanks(input.section);
  std::string key = TrimBlanks(input.key);
  return !section.empty() && section.find_first_of("\r\n]") == std::string::npos && !key.empty() &&
         key.find_first_of("\r\n=") == std::string::npos && key[0] != ';' && key[0] != '[' &&
         input.value.find_first_of("\r\n") == std::string::npos;
}

size_t CommonPrefix(const std::string &a, const std::string &b) {
  size_t length = 0;
  while (length < a.size() && length < b.size() && a[length] == b[length]) ++length;
  return length;
}

size_t CommonSuffix(const std::string &a, const std::string &b, size_t limit) {
  size_t length = 0;
  while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
  return length;
}

// A replaced value: the bytes that differ lie within the key's own line, and
// the new bytes hold no line end.
void CheckChangedInPlace(const std::string &before, const std::string &after, size_t valueOffset) {
  size_t prefix = CommonPrefix(before, after);
  size_t suffix = CommonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
  size_t lineStart = valueOffset;
  while (lineStart > 0 && !IsLineEndByte(before[lineStart - 1])) --lineStart;
  size_t lineEnd = valueOffset;
  while (lineEnd < before.size() && !IsLineEndByte(before[lineEnd])) ++lineEnd;
  FuzzRequire(prefix >= lineStart && before.size() - suffix <= lineEnd,
              "a replaced value changes only its key's line");
  FuzzRequire(after.substr(prefix, after.size() - suffix - prefix).find_first_of("\r\n") ==
                  std::string::npos,
              "a replaced value keeps its line one line");
}

// Whether inserting after[at, at + length) at before[at] adds only whole new
// lines (one or two headers and key lines, each ending in lineEnd), at the
// start of a line or at the end of the content.
bool InsertsWholeLines(const std::string &before, const std::string &after, size_t at,
                       size_t length, const std::string &lineEnd) {
  bool lineStart =
      at == 0 || (IsLineEndByte(before[at - 1]) && before.compare(at - 1, 2, "\r\n") != 0);
  if (!lineStart && at != before.size()) return false;
  std::string inserted = after.substr(at, length);
  size_t scan = 0;
  // A last line without a line end is closed first; only a file with nothing but
  // a byte-order mark has no line to close.
  if (!lineStart && inserted.compare(0, lineEnd.size(), lineEnd) == 0) scan = lineEnd.size();
  int lines = 0;
  while (scan < inserted.size()) {
    size_t end = inserted.find_first_of("\r\n", scan);
    if (end == std::string::npos || inserted.compare(end, lineEnd.size(), lineEnd) != 0)
      return false;
    std::string name;
    if (ScanLine(inserted.substr(scan, end - scan), &name) == kScannedOther) return false;
    ++lines;
    scan = end + lineEnd.size();
  }
  return lines >= 1 && lines <= 2;
}

// A new key: before stays whole, and the added bytes are whole lines at some
// place where they can stand (an insertion's place can shift over equal bytes).
void CheckLinesInserted(const std::string &before, const std::string &after) {
  size_t prefix = CommonPrefix(before, after);
  size_t suffix = CommonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
  FuzzRequire(after.size() > before.size() && prefix + suffix == before.size(),
              "a new key keeps every old byte and adds new ones");
  size_t length = after.size() - before.size();
  std::string lineEnd = FirstLineEndOf(before);
  for (size_t at = prefix;; --at) {
    if (InsertsWholeLines(before, after, at, length, lineEnd)) return;
    if (at == 0 || before[at - 1] != after[at - 1 + length]) break;
  }
  FuzzRequire(false, "a new key adds whole lines in the content's line end");
}

// Every (section, key) named in either content, but the one stored, reads the same in both.
void CheckOtherKeysKept(const std::vector<char> &before, const std::vector<char> &after,
                        const std::string &beforeText, const std::string &afterText,
                        const EditInput &input) {
  std::string section = TrimBlanks(input.section);
  std::string key = TrimBlanks(input.key);
  std::vector<SectionKey> names = KeysInContent(beforeText);
  std::vector<SectionKey> added = KeysInContent(afterText);
  names.insert(names.end(), added.begin(), added.end());
  std::set<std::pair<std::string, std::string>> probed;
  for (const SectionKey &name : names) {
    if (SameName(name.section, section) && SameName(name.key, key)) continue;
    // A name with a NUL cannot be asked for.
    if (name.section.find('\0') != std::string::npos || name.key.find('\0') != std::string::npos)
      continue;
    if (!probed.insert({name.section, name.key}).second) continue;
    KeyReading old = ReadKey(before, name.section, name.key);
    KeyReading now = ReadKey(after, name.section, name.key);
    FuzzRequire(old.found == now.found && old.value == now.value,
                "every other key reads as it did before");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EditInput input;
  if (!DecodeInput(data, size, &input)) return 0;
  const std::vector<char> before = ExactBytes(input.content);
  ProfileEdit edit;
  ProfileEditPlan plan = ProfilePlanEdit(before.data(), before.size(), input.section.c_str(),
                                         input.key.c_str(), input.value.c_str(), &edit);
  std::vector<char> after = before;
  if (plan == kProfileEditMade) {
    after = std::vector<char>(ProfileEditedLength(before.size(), &edit));
    ProfileApplyEdit(before.data(), before.size(), &edit, after.data());
  }
  std::string afterText(after.begin(), after.end());

  KeyReading old = ReadKey(before, input.section, input.key);
  KeyReading now = ReadKey(after, input.section, input.key);
  std::string expected = ReadingOfValue(input.value);
  if (plan == kProfileEditRefused) {
    FuzzRequire(!LineCanCarry(input), "only what one line cannot carry is refused");
  } else {
    FuzzRequire(now.found && now.value == expected, "the key reads as the value stored");
  }
  if (plan == kProfileEditNotNeeded)
    FuzzRequire(old.found, "an edit is left out only when the key holds the value");
  if (plan == kProfileEditMade && old.found)
    CheckChangedInPlace(input.content, afterText, old.offset);
  if (plan == kProfileEditMade && !old.found) CheckLinesInserted(input.content, afterText);
  CheckOtherKeysKept(before, after, input.content, afterText, input);

  if (input.throughFile)
    CheckWriteThroughFile({input.content, afterText, input.section, input.key, input.value,
                           plan != kProfileEditRefused});
  return 0;
}
