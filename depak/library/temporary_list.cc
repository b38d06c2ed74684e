/*
 * Keeps two lists of copied names, temporary paths and writable folders, and answers questions
 * about them from their text alone; nothing here touches the file system. NoteTemporaryMessage
 * feeds both lists. Folders are stored in one normal form, so BelowWritableFolder can match them
 * by plain prefix and hand back the rest of the path, whose last part can then go through
 * LastPartOf and HasTemporaryForm. BeginTemporaryList has to come first, since the other functions
 * rely on its zeroed counts and its syntax.
 */
#include "depak/library/temporary_list.h"

#include <stdlib.h>
#include <string.h>

namespace {

const char kExtractedPrefix[] = ".depak-";
const size_t kExtractedLetters = 10;
const char kReplacementInfix[] = ".new-";
const size_t kReplacementLetters = 6;

// Appends a copy of text to a growing array of names; false without room.
bool Append(char ***names, size_t *count, size_t *capacity, const char *text, size_t length) {
  if (*count == *capacity) {
    size_t grown = *capacity ? *capacity * 2 : 4;
    char **more = static_cast<char **>(realloc(*names, grown * sizeof *more));
    // The old array is still valid when realloc fails, so the list stays as it was.
    if (!more) return false;
    *names = more;
    *capacity = grown;
  }
  char *copy = static_cast<char *>(malloc(length + 1));
  if (!copy) return false;
  memcpy(copy, text, length);
  copy[length] = '\0';
  (*names)[(*count)++] = copy;
  return true;
}

void FreeAll(char **names, size_t count) {
  for (size_t i = 0; i < count; ++i) free(names[i]);
  free(names);
}

bool IsSeparator(const PathSyntax &syntax, char c) {
  // strchr also finds the terminating NUL, so without the first test the end of a path would count
  // as a separator and callers would step past it.
  return c != '\0' && strchr(syntax.separators, c) != nullptr;
}

bool IsDot(const char *part, size_t length) { return length == 1 && part[0] == '.'; }

bool IsDotDot(const char *part, size_t length) {
  return length == 2 && part[0] == '.' && part[1] == '.';
}

// How many bytes of path make its root: "/" on POSIX; on Windows "C:" and
// its separator, or the two separators before a server. 0: not absolute.
size_t RootLength(const PathSyntax &syntax, const char *path, size_t length) {
  if (!syntax.windows) return length > 0 && IsSeparator(syntax, path[0]) ? 1 : 0;
  bool letter =
      length > 0 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  // "C:\x" has a root of 3, while "C:x" depends on the drive's current folder and gives 0.
  if (letter && length > 2 && path[1] == ':' && IsSeparator(syntax, path[2])) return 3;
  if (length > 2 && IsSeparator(syntax, path[0]) && IsSeparator(syntax, path[1]) &&
      !IsSeparator(syntax, path[2]))
    return 2;
  return 0;
}

// A part that names itself: not empty, "." or ".."; on Windows also none
// that the system reads as another name (a dot or a space at its end) or
// as a stream (a colon).
bool IsPlainPart(const PathSyntax &syntax, const char *part, size_t length) {
  if (length == 0 || IsDot(part, length) || IsDotDot(part, length)) return false;
  if (!syntax.windows) return true;
  // The length is known to be above 0 here, which the look at the last character needs.
  return part[length - 1] != '.' && part[length - 1] != ' ' && !memchr(part, ':', length);
}

bool LettersOrDigits(const char *text, size_t length) {
  // The whole rest of the text has to be of this length, so a longer name with a fitting start
  // fails, and the loop stays inside the text.
  if (strlen(text) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (!((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9'))) return false;
  return true;
}

}  // namespace

void BeginTemporaryList(TemporaryList *list, const PathSyntax &syntax) {
  memset(list, 0, sizeof *list);
  list->syntax = syntax;
}

void NoteTemporary(TemporaryList *list, const char *path, size_t length) {
  // Without room the file stays unknown here; the worker still removes it when it can.
  Append(&list->paths, &list->count, &list->capacity, path, length);
}

void ForgetTemporary(TemporaryList *list, const char *path, size_t length) {
  for (size_t i = 0; i < list->count; ++i) {
    if (strlen(list->paths[i]) != length || memcmp(list->paths[i], path, length) != 0) continue;
    free(list->paths[i]);
    // The last path fills the gap, so order is not kept. Of two equal paths, one stays listed.
    list->paths[i] = list->paths[--list->count];
    return;
  }
}

void NoteWritableFolder(TemporaryList *list, const char *path, size_t length) {
  // Closing is permanent for this list: folders told after the empty one are ignored. A path with
  // a NUL inside is refused because its stored copy would end early.
  if (length == 0) list->foldersClosed = true;
  if (list->foldersClosed || memchr(path, '\0', length)) return;
  size_t root = RootLength(list->syntax, path, length);
  if (root == 0) return;
  // Kept as its root and its parts, each after one separator: "." parts and
  // empty ones dropped, one with ".." not kept at all.
  char *folder = static_cast<char *>(malloc(length + 1));
  if (!folder) return;
  memcpy(folder, path, root);
  size_t used = root;
  const char separator = list->syntax.separators[0];
  for (size_t start = root; start < length;) {
    size_t end = start;
    while (end < length && !IsSeparator(list->syntax, path[end])) ++end;
    const char *part = path + start;
    size_t partLength = end - start;
    start = end + 1;
    if (partLength == 0 || IsDot(part, partLength)) continue;
    if (IsDotDot(part, partLength)) {
      free(folder);
      return;
    }
    // The root already ends in a separator, so only later parts get one. Each one written stands
    // for at least one in path, so used never passes length: "/a//./b/" becomes "/a/b".
    if (!IsSeparator(list->syntax, folder[used - 1])) folder[used++] = separator;
    memcpy(folder + used, part, partLength);
    used += partLength;
  }
  Append(&list->folders, &list->folderCount, &list->folderCapacity, folder, used);
  free(folder);
}

void NoteTemporaryMessage(void *context, const char *path, size_t length, int created) {
  TemporaryList *list = static_cast<TemporaryList *>(context);
  // Has to be tested before the plain truth test, which 2 would also pass.
  if (created == 2)
    NoteWritableFolder(list, path, length);
  else if (created)
    NoteTemporary(list, path, length);
  else
    ForgetTemporary(list, path, length);
}

const char *BelowWritableFolder(const TemporaryList *list, const char *path, size_t *folderLength) {
  for (size_t i = 0; i < list->folderCount; ++i) {
    const char *folder = list->folders[i];
    size_t length = strlen(folder);
    if (strncmp(path, folder, length) != 0) continue;
    // A root ends in its separator already.
    const char *rest = path + length;
    if (!IsSeparator(list->syntax, folder[length - 1])) {
      // The prefix has to end at a part's boundary: folder "/tmp/a" must not take in "/tmp/ab/x".
      if (!IsSeparator(list->syntax, *rest)) continue;
      ++rest;
    }
    // The folder itself is not below itself, so an empty rest is refused.
    bool plain = *rest != '\0';
    for (const char *part = rest; plain;) {
      const char *end = part;
      while (*end && !IsSeparator(list->syntax, *end)) ++end;
      size_t partLength = static_cast<size_t>(end - part);
      // A separator at the end of path leaves an empty last part, which fails here.
      plain = IsPlainPart(list->syntax, part, partLength);
      if (*end == '\0') break;
      part = end + 1;
    }
    // Another listed folder may still match, so the search goes on.
    if (!plain) continue;
    *folderLength = length;
    return rest;
  }
  return nullptr;
}

const char *LastPartOf(const TemporaryList *list, const char *path) {
  const char *last = nullptr;
  for (const char *at = path; *at; ++at)
    if (IsSeparator(list->syntax, *at)) last = at + 1;
  return last;
}

bool HasTemporaryForm(const char *name) {
  size_t prefix = sizeof kExtractedPrefix - 1;
  if (strncmp(name, kExtractedPrefix, prefix) == 0 &&
      LettersOrDigits(name + prefix, kExtractedLetters))
    return true;
  size_t length = strlen(name);
  size_t infix = sizeof kReplacementInfix - 1;
  size_t tail = infix + kReplacementLetters;
  // Something has to stand before the infix: the tail is 11 long, so "a.new-abc123" (12) passes
  // and ".new-abc123" (11) does not. Testing the length first also keeps the subtraction from
  // wrapping.
  return length > tail && strncmp(name + length - tail, kReplacementInfix, infix) == 0 &&
         LettersOrDigits(name + length - kReplacementLetters, kReplacementLetters);
}

void ClearTemporaries(TemporaryList *list) {
  FreeAll(list->paths, list->count);
  FreeAll(list->folders, list->folderCount);
  BeginTemporaryList(list, list->syntax);
}
