#include "depak/library/posix/worker_temporaries.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char kExtractedPrefix[] = ".depak-";
const size_t kExtractedLetters = 10;
const char kReplacementInfix[] = ".new-";
const size_t kReplacementLetters = 6;

bool Append(char ***items, size_t *count, size_t *capacity, const char *text, size_t length) {
  if (*count == *capacity) {
    size_t grown = *capacity ? *capacity * 2 : 4;
    char **more = static_cast<char **>(realloc(*items, grown * sizeof *more));
    if (!more) return false;
    *items = more;
    *capacity = grown;
  }
  char *copy = strndup(text, length);
  if (!copy) return false;
  (*items)[(*count)++] = copy;
  return true;
}

void FreeAll(char ***items, size_t *count, size_t *capacity) {
  for (size_t i = 0; i < *count; ++i) free((*items)[i]);
  free(*items);
  *items = nullptr;
  *count = 0;
  *capacity = 0;
}

bool LettersOrDigits(const char *text, size_t length) {
  if (strlen(text) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (!((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9'))) return false;
  return true;
}

// The last part of a path as the engine names its temporaries.
bool HasTemporaryForm(const char *name) {
  size_t prefix = sizeof kExtractedPrefix - 1;
  if (strncmp(name, kExtractedPrefix, prefix) == 0 &&
      LettersOrDigits(name + prefix, kExtractedLetters))
    return true;
  size_t length = strlen(name);
  size_t infix = sizeof kReplacementInfix - 1;
  size_t tail = infix + kReplacementLetters;
  return length > tail && strncmp(name + length - tail, kReplacementInfix, infix) == 0 &&
         LettersOrDigits(name + length - kReplacementLetters, kReplacementLetters);
}

// Absolute, with no empty, "." or ".." part.
bool IsPlainAbsolute(const char *path) {
  if (path[0] != '/') return false;
  for (const char *part = path + 1;; ) {
    const char *end = strchrnul(part, '/');
    size_t length = static_cast<size_t>(end - part);
    if (length == 0 || (length == 1 && part[0] == '.') ||
        (length == 2 && part[0] == '.' && part[1] == '.'))
      return false;
    if (*end == '\0') return true;
    part = end + 1;
  }
}

// The folder below which path lies, from the list, or null.
const char *FolderHolding(const TemporaryList *list, const char *path) {
  for (size_t i = 0; i < list->folderCount; ++i) {
    const char *folder = list->folders[i];
    size_t length = strlen(folder);
    if (length == 1) length = 0;  // the root: every path begins with its slash
    if (strncmp(path, folder, length) == 0 && path[length] == '/') return folder;
  }
  return nullptr;
}

// The folder that holds the file at relative (from folder), opened without
// following a link at any step or leaving folder; -1 when it cannot be.
int OpenHoldingFolder(const char *folder, const char *relative) {
  int top = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return -1;
  const char *slash = strrchr(relative, '/');
  if (!slash) return top;
  char *inner = strndup(relative, static_cast<size_t>(slash - relative));
  struct open_how how = {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int held = inner ? static_cast<int>(syscall(SYS_openat2, top, inner, &how, sizeof how)) : -1;
  free(inner);
  close(top);
  return held;
}

// Made (or, where the file system keeps no birth time, changed) after the
// command began.
bool MadeSince(const struct statx &status, const struct timespec &began) {
  struct statx_timestamp made = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
  return made.tv_sec > began.tv_sec ||
         (made.tv_sec == began.tv_sec && made.tv_nsec > static_cast<uint32_t>(began.tv_nsec));
}

// True when path was removed or is gone already.
bool RemoveIfOurs(const TemporaryList *list, const char *path) {
  if (!IsPlainAbsolute(path)) return false;
  const char *name = strrchr(path, '/') + 1;
  if (!HasTemporaryForm(name)) return false;
  const char *folder = FolderHolding(list, path);
  if (!folder) return false;
  size_t folderLength = strlen(folder);
  const char *relative = path + (folderLength == 1 ? 1 : folderLength + 1);
  // A file already gone (the worker removed it and died before it said so)
  // is nothing to tell of.
  int holding = OpenHoldingFolder(folder, relative);
  if (holding < 0) return errno == ENOENT;
  struct statx status;
  if (statx(holding, name, AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_UID | STATX_BTIME | STATX_CTIME, &status) != 0) {
    bool gone = errno == ENOENT;
    close(holding);
    return gone;
  }
  bool ours = (S_ISREG(status.stx_mode) || S_ISLNK(status.stx_mode)) &&
              status.stx_uid == geteuid() && MadeSince(status, list->began);
  // Removing a name never removes data that another name still holds.
  bool removed = ours && unlinkat(holding, name, 0) == 0;
  close(holding);
  return removed;
}

}  // namespace

void BeginTemporaries(TemporaryList *list) {
  memset(list, 0, sizeof *list);
  // Files are stamped at the clock's coarse steps or finer, never later
  // than the precise time: a file older than the command is never taken as
  // newer, though one made within the same step may be taken as older.
  clock_gettime(CLOCK_REALTIME, &list->began);
}

void NoteWritableFolder(TemporaryList *list, const char *path, size_t length) {
  if (length == 0) list->foldersClosed = true;
  if (list->foldersClosed || path[0] != '/') return;
  // Kept without "." parts or a slash at the end; one with ".." is not kept.
  char *folder = static_cast<char *>(malloc(length + 1));
  if (!folder) return;
  size_t used = 0;
  for (size_t start = 1; start <= length;) {
    const char *part = path + start;
    const char *end = static_cast<const char *>(memchr(part, '/', length - start));
    size_t partLength = end ? static_cast<size_t>(end - part) : length - start;
    start += partLength + 1;
    if (partLength == 0 || (partLength == 1 && part[0] == '.')) continue;
    if (partLength == 2 && part[0] == '.' && part[1] == '.') {
      free(folder);
      return;
    }
    folder[used++] = '/';
    memcpy(folder + used, part, partLength);
    used += partLength;
  }
  if (used == 0) folder[used++] = '/';
  Append(&list->folders, &list->folderCount, &list->folderCapacity, folder, used);
  free(folder);
}

void NoteTemporary(TemporaryList *list, const char *path, size_t length) {
  // Without room the file stays unknown here; the worker still removes it when it can.
  Append(&list->paths, &list->count, &list->capacity, path, length);
}

void ForgetTemporary(TemporaryList *list, const char *path, size_t length) {
  for (size_t i = 0; i < list->count; ++i) {
    if (strlen(list->paths[i]) != length || memcmp(list->paths[i], path, length) != 0) continue;
    free(list->paths[i]);
    list->paths[i] = list->paths[--list->count];
    return;
  }
}

void RemoveTemporaries(TemporaryList *list, void (*told)(void *context, const char *path),
                       void *context) {
  for (size_t i = 0; i < list->count; ++i)
    if (!RemoveIfOurs(list, list->paths[i]) && told) told(context, list->paths[i]);
  DiscardTemporaries(list);
}

void DiscardTemporaries(TemporaryList *list) {
  FreeAll(&list->paths, &list->count, &list->capacity);
  FreeAll(&list->folders, &list->folderCount, &list->folderCapacity);
}
