// Text between the caller and the engine on Windows: the caller's command
// line and names are in the ANSI code page (932 on a Japanese system), the
// engine works in UTF-8 on every system.
#pragma once

#include <stddef.h>
#include <wchar.h>

// text in UTF-8, from malloc; null when there is no memory. Bytes that are no
// character of the code page become what the system's own A functions make
// of them, so a name names here the file that it names for them.
char *Utf8FromAnsi(const char *text);

// wide (UTF-16) in UTF-8, from malloc; null when there is no memory.
char *Utf8FromWide(const wchar_t *wide);

// utf8 in the ANSI code page into output, at most outputSize bytes plus the
// NUL and never half a character: '?' for what the code page cannot show,
// never a look-alike. False, with output empty, when there is no memory.
bool AnsiFromUtf8(const char *utf8, char *output, size_t outputSize);
