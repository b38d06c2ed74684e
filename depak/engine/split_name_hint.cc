/*
 * Catches a file name with blanks that arrived as several words: a name missing from the disk is
 * joined with the words after it, and if that path exists, the failure report suggests quoting it.
 */
#include "depak/engine/split_name_hint.h"

#include <errno.h>

#include "depak/engine/commands.h"
#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/engine/system/path_look.h"
#include "depak/result_codes.h"

namespace {

const size_t kMostWordsJoined = 8;

// The path that names[first] and the words after it make, or "".
std::string JoinedPath(const std::vector<CommandName> &names, size_t first) {
  std::string joined = names[first].text;
  // With first = 0 this tries names[1] up to names[8], and the shortest join that exists wins.
  for (size_t next = first + 1; next < names.size() && next <= first + kMostWordsJoined; ++next) {
    if (names[next].exact) break;
    joined += " " + names[next].text;
    int error = 0;
    if (PathExists(joined, &error)) return joined;
  }
  return "";
}

}  // namespace

bool CheckSplitNames(const EngineRun &run) {
  const std::vector<CommandName> &names = run.command.names;
  bool none = true;
  for (size_t i = 0; i < names.size(); ++i) {
    int error = 0;
    // Only ENOENT shows that the name is missing; after another error nothing is concluded about
    // it.
    if (names[i].exact || PathExists(names[i].text, &error) || error != ENOENT) continue;
    std::string joined = JoinedPath(names, i);
    // A name that is simply missing goes unreported here and leaves the result true.
    if (joined.empty()) continue;
    ReportFailure(
        run.report, run.outcome, kDepakCannotReadInput, "cannot find file", names[i].text,
        "a name with blanks needs single quotes: '" + joined + "', or a list file: @LISTFILE");
    none = false;
  }
  return none;
}
