// The small password window of DEPAK.DLL on Windows, for a bare -p in the
// cursor mode when the process has no console: the password, typed hidden
// (twice, to confirm, when adding), OK and Cancel.
#pragma once

#include <stddef.h>
#include <wchar.h>

enum class PasswordWindowAnswer { kTyped, kCancelled, kDiffered, kNoWindow };

// The modal window; the typed password (NUL-terminated, at most size - 1
// characters) in password on kTyped. kNoWindow when no window can be shown
// (no interactive desktop).
PasswordWindowAnswer RunPasswordWindow(bool confirm, wchar_t *password, size_t size);
