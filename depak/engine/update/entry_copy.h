// Copying the entries of an old archive into its replacement (for a and d).
#pragma once

#include <functional>
#include <string>

class ArchiveInput;
class ReplacementArchive;
struct EngineRun;

// Copies every entry of input to output except those for which leaveOut,
// given the entry's cleaned name, says true. False when an entry cannot be
// read or written, or when the reading passed over anything that the new
// archive would lose (reading_coverage.h; reported, and given to the run's
// outcome). An entry that libarchive only warned about is copied, the
// warning given to the outcome. An entry that is no folder but whose name
// ends in a slash is copied without the slashes, as x names its file.
bool CopyEntries(ArchiveInput *input, ReplacementArchive *output,
                 const std::function<bool(const std::string &name)> &leaveOut,
                 const EngineRun &run);
