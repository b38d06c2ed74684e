/*
 * Switches the process to the destination folder and back again when the object goes. The current
 * folder belongs to the whole process, so relative paths in other threads change with it.
 */
#include "depak/engine/extract_destination.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

bool MakeFolders(const std::string &folder) {
  // The search starts at 1 so that a leading slash is not taken for a folder: "/a/b" makes "/a"
  // here and "/a/b" below.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    if (mkdir(folder.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
  return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

ExtractDestination::~ExtractDestination() {
  if (previous_ < 0) return;
  // A failure here leaves nothing to do but go on from where the run is.
  int restored = fchdir(previous_);
  (void)restored;
  close(previous_);
}

bool ExtractDestination::Enter(const std::string &folder, Report *report, Outcome *outcome) {
  if (folder.empty()) return true;
  // A descriptor still leads back if the old folder is renamed meanwhile.
  previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous_ >= 0 && MakeFolders(folder) && chdir(folder.c_str()) == 0) return true;
  report->Line("cannot enter destination folder", folder, strerror(errno));
  outcome->Fail(kDepakCannotWrite);
  return false;
}
