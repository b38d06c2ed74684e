// The pieces that the Windows halves share: opening a UTF-8 name with the
// Unicode functions, the status of an open handle, and the C library
// descriptor that the engine works with.
#pragma once

#include <windows.h>

#include <string>

#include "depak/engine/system/file_status.h"

// CreateFileW on a UTF-8 name, in its long form (no length limit): the handle, or INVALID_HANDLE_VALUE with errno set.
HANDLE OpenByName(const std::string &path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags, SECURITY_ATTRIBUTES *security = nullptr);

// The status of what handle is open on: 0, or -1 with errno set. A pipe, a
// console or another device is kOther, and nothing else of it is filled in.
int StatusOfHandle(HANDLE handle, FileStatus *status);

// A binary-mode C library descriptor that owns handle (closed if that
// fails): the descriptor, or -1 with errno set. flags: _O_RDONLY or _O_RDWR.
int DescriptorOf(HANDLE handle, int flags);
