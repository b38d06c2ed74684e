// Wine's relay trace of MessageBoxW, read back as the message lines that
// the Linux build prints: a headless Wine shows no box, so its arguments as
// the trace gives them are what the tests can see.
#pragma once

#include <string>

// Each traced MessageBoxW call of the trace as "TITLE: TEXT\n" in UTF-8; a
// box with an owner window or a style other than 0x2010 gets both appended
// in parentheses. Other lines of Wine's debug output are dropped, and every
// line that is not Wine's stays as it is, after the boxes.
std::string MessageBoxLines(const std::string &trace);
