// Message texts for a UTF-8 terminal.
#pragma once

#include <stddef.h>

// Converts a code page 932 text to UTF-8. A path inside a message is a
// Linux path, usually UTF-8 already, so well-formed UTF-8 multi-byte
// sequences pass through unchanged (the program's own texts never hold one).
// Control bytes and bytes that are neither become \xNN, so that the text
// stays on one line. Returns a malloc'd text, or null when there is no memory.
char *ConsoleTextFromCp932(const char *text);
