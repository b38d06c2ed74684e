// Reading ARCHIVER.INI as a test sees it, independently of the program's
// own reader: lines end in CRLF, LF or CR, names match without regard to
// ASCII case, and blanks around names and values do not count.
#pragma once

#include <optional>
#include <string>
#include <vector>

std::vector<std::string> IniLines(const std::string &text);

// The first value under key in the first section of that name; nullopt when absent.
std::optional<std::string> IniValue(const std::string &text, const std::string &section,
                                    const std::string &key);

// How many lines of sections of that name hold key.
int IniKeyCount(const std::string &text, const std::string &section, const std::string &key);

// True when every line is blank, a ; comment, a [section] header or NAME=VALUE.
bool IniIsWellFormed(const std::string &text);
