// The openat of Windows: NtCreateFile with a folder handle as the root, which
// takes one part at a time, never reads a reparse point on the way when
// asked not to, and knows no limit of 260 characters.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

// The handle behind a descriptor, or INVALID_HANDLE_VALUE with errno EBADF.
HANDLE HandleOfDescriptor(int fd);

// name as one part in UTF-16; false with errno EINVAL for "", ".", ".." and
// a name holding a separator or a ':' (which would name a stream).
bool PartName(const std::string &name, std::wstring *part);

// Opens or creates part (see PartName) in the folder root: the status, with *handle on success.
// Synchronous I/O, every kind of sharing, so that others may still rename and remove.
NTSTATUS OpenRelative(HANDLE root, const std::wstring &part, ACCESS_MASK access, ULONG disposition,
                      ULONG options, HANDLE *handle);

// Sets errno from status and returns -1.
int FailFromStatus(NTSTATUS status);

// True when the open item is a link: a reparse point that stands for another
// name (a symbolic link, a junction), or anything the system cannot tell
// about. Other reparse points, such as a file kept in the cloud, are what
// their attributes say.
bool IsLinkItem(HANDLE handle);

// The full path of an open item as the system names it (\\?\C:\...). False with errno set.
bool FinalPathOf(HANDLE handle, std::wstring *path);

// Gives the open item a new name (FileRenameInformation) or another name
// (FileLinkInformation): part in the folder root, replacing an item of that
// name only when replace is true. The status.
NTSTATUS NameItem(HANDLE item, FILE_INFORMATION_CLASS how, HANDLE root, const std::wstring &part,
                  bool replace);
