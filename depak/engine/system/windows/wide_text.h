// The engine keeps names as UTF-8 on every system; Windows' Unicode file
// functions take UTF-16. Both conversions refuse malformed input rather than
// guess, so that a name is never changed on its way to the disk.
#pragma once

#include <string>

// False (errno EILSEQ) when utf8 is not well-formed UTF-8.
bool WideFromUtf8(const char *utf8, std::wstring *wide);

// False (errno EILSEQ) when wide holds an unpaired surrogate.
bool Utf8FromWide(const wchar_t *wide, std::string *utf8);
