// Writing a whole buffer to a descriptor that may take it in parts or be
// interrupted by a signal (a terminal, a pipe).
#pragma once

#include <stddef.h>

// False when the descriptor refused the rest (errno says why).
bool WriteAll(int fd, const void *bytes, size_t length);
