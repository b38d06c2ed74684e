// The fake library's record of its calls: one line per call, appended to the
// file that FAKE_DEPAK_LOG names, so that a test sees every call in order.
#pragma once

#include <string>

// Appends line and a line feed; does nothing when FAKE_DEPAK_LOG is unset.
void LogCall(const std::string &line);

// text in brackets, every byte outside 0x20..0x7E and every bracket or
// backslash written as \xHH, so that a logged text shows its bytes exactly.
std::string LoggedText(const char *text);
