// The files of an a command, as they go into the archive.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "depak/engine/command_line.h"

class ReplacementArchive;
struct DiskItem;
struct EngineRun;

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

enum class AddResult { kAdded, kSkipped, kFailed };

// Writes the entry for item to output, data included, read in fixed-size
// blocks. A file to add is opened without waiting and must be the one that
// was walked: a FIFO, socket, device or folder in its place is skipped
// (reported). kFailed when it cannot be read or written, or when the work was
// interrupted (reported, given to outcome).
AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, std::vector<char> *buffer,
                      uint64_t *bytesDone, const EngineRun &run);
