/*
 * Joins a missing name with the words after it, one more at a time, and looks whether the longer
 * path exists. The check goes on after a find, so one run can report several split names.
 */
#include "depak/engine/commands/split_name_hint.h"

#include <errno.h>

#include "depak/engine/commands/commands.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/file_status.h"
#include "depak/result_codes.h"

namespace {

// Counts the words added after the first, so a path of up to nine words is found; the limit bounds
// the lookups for each missing name.
const size_t kMostWordsJoined = 8;

// True when path names something, a link included; else false with the reason in *error.
bool Exists(const std::string &path, int *error) {
  FileStatus status;
  if (StatusOfName(path, &status) == 0) return true;
  *error = errno;
  return false;
}

// The path that names[first] and the words after it make, or "".
std::string JoinedPath(const std::vector<CommandName> &names, size_t first) {
  std::string joined = names[first].text;
  for (size_t next = first + 1; next < names.size() && next <= first + kMostWordsJoined; ++next) {
    if (names[next].exact) break;
    joined += " " + names[next].text;
    int error = 0;
    if (Exists(joined, &error)) return joined;
  }
  return "";
}

}  // namespace

bool CheckSplitNames(const EngineRun &run) {
  const std::vector<CommandName> &names = run.command.names;
  bool none = true;
  for (size_t i = 0; i < names.size(); ++i) {
    int error = 0;
    // An error other than ENOENT, such as EACCES, does not show that the name is missing, so it is
    // left alone.
    if (names[i].exact || Exists(names[i].text, &error) || error != ENOENT) continue;
    std::string joined = JoinedPath(names, i);
    // With "my file.txt" split in two, my is reported; file.txt, if missing on its own, has
    // nothing after it to join and passes silently.
    if (joined.empty()) continue;
    ReportFailure(
        run.report, run.outcome, kDepakCannotReadInput, "cannot find file", names[i].text,
        "a name with blanks needs single quotes: '" + joined + "', or a list file: @LISTFILE");
    none = false;
  }
  return none;
}
