// The temporary files that the worker said it made and has not yet said are
// gone, as its messages told them (worker_messages.h), and the folders that
// it said, before it read anything, the command may write in: the names
// only, none of them trusted. Each system's half decides which of them it
// removes after a worker that did not finish; what the rules of the names
// are is shared here.
#pragma once

#include <stddef.h>

// How a system writes a path: the characters that part it, and whether an
// absolute path begins with a drive ("C:\") or two separators (a server).
struct PathSyntax {
  const char *separators;
  bool windows;
};
const PathSyntax kPosixPaths = {"/", false};
const PathSyntax kWindowsPaths = {"\\/", true};

struct TemporaryList {
  char **paths;
  size_t count;
  size_t capacity;
  char **folders;  // where the command may write, each without "." parts or a separator at its end
  size_t folderCount;
  size_t folderCapacity;
  bool foldersClosed;  // the worker ended its list of folders
  PathSyntax syntax;
};

// An empty list for paths of syntax.
void BeginTemporaryList(TemporaryList *list, const PathSyntax &syntax);

void NoteTemporary(TemporaryList *list, const char *path, size_t length);
void ForgetTemporary(TemporaryList *list, const char *path, size_t length);
// A folder the command may write in; an empty one ends the list. One that
// is not absolute or has a ".." part is not kept.
void NoteWritableFolder(TemporaryList *list, const char *path, size_t length);

// A WorkerTemporaryProc over the TemporaryList that context points to.
void NoteTemporaryMessage(void *context, const char *path, size_t length, int created);

// The rest of path below one of the list's folders, after the separator,
// when no part of that rest is empty, "." or ".." (nor, on Windows, ends in
// a dot or a space or holds a colon); null when there is no such folder.
// *folderLength is set to that folder's length.
const char *BelowWritableFolder(const TemporaryList *list, const char *path, size_t *folderLength);

// The last part of path, after its last separator; null when it has none.
const char *LastPartOf(const TemporaryList *list, const char *path);

// True when name (a last part) has the form of one of the engine's
// temporaries: ".depak-" and ten small letters or digits, or a name followed
// by ".new-" and six.
bool HasTemporaryForm(const char *name);

// Frees every name and folder and empties the list.
void ClearTemporaries(TemporaryList *list);
