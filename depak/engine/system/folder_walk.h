// Folders reached by descriptor, and what their names hold: the calls that
// let extraction walk a name one part at a time, never through a symbolic
// link (or, on Windows, any reparse point), whatever the length of the whole
// path. Descriptors are the C library's on every system (on Windows, made
// from handles), closed with close().
#pragma once

#include <string>

#include "depak/engine/system/file_status.h"

// Makes the folder at path and the folders above it when missing: 0, or -1 with errno set.
int MakeFolderPath(const std::string &path);

// Opens the folder at path, following links as any path does: a
// descriptor, or -1 with errno set.
int OpenFolderPath(const std::string &path);

// Opens the folder name (one part) in folderFd without following a link: a
// descriptor, or -1 with errno set (ELOOP or ENOTDIR when name is a link,
// ENOTDIR when it is a file, ENOENT when it is missing).
int OpenFolderAt(int folderFd, const std::string &name);

// Makes the folder name in folderFd, readable by its owner only where the
// system has such modes: 0, or -1 with errno set (EEXIST when name exists).
int MakeFolderAt(int folderFd, const std::string &name);

// A second descriptor of the same folder: a descriptor, or -1 with errno set.
int DuplicateFolder(int folderFd);

// The status of name in folderFd, the link itself for a link: 0, or -1 with
// errno set. On Windows every reparse point that stands for another name is
// a link here, as the walk takes it.
int LookAt(int folderFd, const std::string &name, FileStatus *status);

// The full path of name in folderFd as the system names it (with its own
// separator), or "" when it cannot say.
std::string PathInFolder(int folderFd, const std::string &name);
