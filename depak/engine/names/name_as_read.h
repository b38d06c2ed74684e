// A name as the archive stored it, read as the engine keeps names (UTF-8):
// as it is when it is valid UTF-8, else in the legacy code page of the
// command, else escaped so that it still names its entry.
#pragma once

#include <string>

class CodePageText;

enum class NameReading {
  kUtf8,      // valid UTF-8 as stored
  kCodePage,  // converted from the code page
  kEscaped,   // neither: every byte from 0x80 up written as %XX
};

// The name that bytes stand for; backslashSeparates (zip entries made on DOS
// or Windows) turns every backslash of the name as read into a slash.
NameReading ReadStoredName(const std::string &bytes, CodePageText *codePage,
                           bool backslashSeparates, std::string *name);
