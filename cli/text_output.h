// depak's text on its standard output and standard error (UTF-8). Each
// system has its half: posix/ writes the bytes, windows/ writes to a console
// as the console shows text and the bytes everywhere else.
#pragma once

#include <stddef.h>

enum class TextStream { kOutput, kErrors };

// Writes text whole; false when it could not (a closed pipe, a full disk).
bool WriteText(TextStream stream, const char *text, size_t length);
