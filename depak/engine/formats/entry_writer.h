// Entries into an archive being written, with their names kept as bytes.
#pragma once

#include <stddef.h>

#include <string>

struct archive;
struct archive_entry;
struct WriteFormat;

// Writes entry's header. Zip marks a name as UTF-8 only when it is valid
// UTF-8 and stores any other name as plain bytes. False with the reason in
// problem.
bool WriteEntryHeader(archive *writer, const WriteFormat &format, archive_entry *entry,
                      std::string *problem);

bool WriteEntryData(archive *writer, const void *data, size_t size, std::string *problem);
