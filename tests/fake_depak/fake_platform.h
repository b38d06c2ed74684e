// The few things the fake library asks of the system it is built for.
#pragma once

#include <stddef.h>

#include <string>

// Appends record to the file at path in one write, so that the records of
// concurrent runs stay whole; false when the file cannot be opened or written.
bool AppendRecord(const char *path, const std::string &record);

// Takes a block of size bytes from the heap that the calling program
// allocates from, fills it with non-NUL bytes and gives it back.
void DirtyProgramHeap(size_t size);
