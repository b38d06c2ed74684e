// The files of an a command, as they go into the archive.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "depak/engine/command_line.h"

struct archive;
struct DiskItem;
struct EngineRun;
struct WriteFormat;

struct AddRoot {
  std::string diskPath;   // as named on the command line
  std::string entryName;  // cleaned, without a leading "/"
};

// The named paths as walk roots. Absolute names are stored relative (the
// leading "/" dropped); a name with a ".." part is refused, and then false.
bool PrepareAddRoots(const std::vector<CommandName> &names, std::vector<AddRoot> *roots,
                     const EngineRun &run);

// True for what becomes an entry: files, folders and symbolic links with a
// name (a folder named "." gives its contents, not itself).
bool BecomesEntry(const DiskItem &item);

// Writes the entry for item, data included, read in fixed-size blocks.
// False when it cannot be read or written (reported, given to outcome).
bool AddDiskItem(archive *writer, const WriteFormat &format, const DiskItem &item,
                 std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run);
