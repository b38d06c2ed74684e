// The files of an a command, as they go into the archive.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "depak/engine/command.h"
#include "depak/engine/system/scoped_fd.h"

class DiskShapes;
class ReplacementArchive;
struct archive_entry;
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

// What went wrong with one file to add, held until it is reported in the
// archive's order: "what: PATH (detail)" with code for the outcome.
struct AddProblem {
  int16_t code = 0;  // 0: none
  const char *what = "";
  std::string detail;
};

// A file that could not go into the archive, for detail.
AddProblem CannotAddFile(const std::string &detail);

// Reports problem for the file at diskPath (and gives its code to the outcome).
void ReportAddProblem(const AddProblem &problem, const std::string &diskPath, const EngineRun &run);

struct EntryDeleter {
  void operator()(archive_entry *entry) const;
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

// An item to add, ready for its header: the entry made from what was opened
// and, for a regular file, the file itself, with the size that the header
// announces.
struct PreparedItem {
  EntryPointer entry;
  ScopedFd file;
  uint64_t size = 0;
  bool mayHaveHoles = false;
};

// Opens item without waiting and makes its entry. A file to add must be the
// one that was walked: a FIFO, socket, device or folder in its place gives
// kSkipped (the report's line in skipLine); kFailed with problem when it
// cannot be read.
AddResult PrepareDiskItem(const DiskItem &item, PreparedItem *prepared, std::string *skipLine,
                          AddProblem *problem);

// Reads exactly size bytes of file in blocks of buffer's size and gives each
// to put (false from put: it could not take them, with problem set). A file
// that is shorter or longer than size fails: its entry would not be the file.
// False with problem; interrupted when the work was interrupted in between.
bool ReadFileData(int file, uint64_t size, std::vector<char> *buffer,
                  const std::function<bool(const char *data, size_t size)> &put,
                  AddProblem *problem, bool *interrupted);

// Writes the entry for item to output, data included, read in fixed-size
// blocks; a later name of a file already written goes in as a hard link to
// it, and a file with holes as a sparse entry, where shapes makes them.
// Skips and failures are as for PrepareDiskItem and ReadFileData (reported,
// given to outcome); kFailed also when the work was interrupted.
AddResult AddDiskItem(ReplacementArchive *output, const DiskItem &item, DiskShapes *shapes,
                      std::vector<char> *buffer, uint64_t *bytesDone, const EngineRun &run);
