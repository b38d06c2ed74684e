#include "depak/engine/commands/command_confinement.h"

#include <string>
#include <vector>

#include "depak/engine/command.h"
#include "depak/engine/extraction/extract_tree.h"
#include "depak/engine/report/temporary_notice.h"
#include "depak/engine/system/confinement.h"
#include "depak/engine/system/file_status.h"

namespace {

// The folder that holds path: "." for a bare name.
std::string FolderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Made as extraction makes it; a failure is left for extraction to report.
void MakeDestination(const std::string &folder) {
  ExtractTree tree;
  tree.Open(folder);
}

bool IsRegularFile(const std::string &path) {
  FileStatus status;
  return StatusOfTarget(path, &status) == 0 && status.kind == FileKind::kRegular;
}

}  // namespace

// The standard streams are open before the confinement and need no grant:
// an archive or a folder named "-" there grants nothing.
bool ConfineToCommand(const Command &command) {
  if (!CanConfine()) return true;
  // Libraries loaded late (character set converters, filter programs).
  std::vector<ConfinementGrant> grants = {{"/usr", ConfinedAccess::kReadTree}};
  if (!command.archiveIsStream) grants.push_back({command.archive, ConfinedAccess::kReadFile});
  switch (command.letter) {
    case 'x':
    case 'e': {
      if (command.dataToOutput) break;
      std::string destination = command.destination.empty() ? "." : command.destination;
      // One that cannot be made gets no rule: extraction then fails on it.
      if (command.archiveIsStream || IsRegularFile(command.archive))
        MakeDestination(command.destination);
      grants.push_back({destination, ConfinedAccess::kAll});
      break;
    }
    case 'a':
    case 'd':
      if (command.letter == 'a')
        for (const CommandName &name : command.names)
          grants.push_back({name.text, ConfinedAccess::kReadTree});
      if (!command.archiveIsStream) {
        grants.push_back({FolderOf(command.archive), ConfinedAccess::kAll});
        // Writers that spool to a temporary file (7z) make it there, not in /tmp.
        SpoolTemporariesIn(FolderOf(command.archive));
      }
      // The compression threads are counted from the memory and the cgroup's limits.
      grants.push_back({"/proc/meminfo", ConfinedAccess::kReadFile});
      grants.push_back({"/proc/self/cgroup", ConfinedAccess::kReadFile});
      grants.push_back({"/sys/fs/cgroup", ConfinedAccess::kReadTree});
      break;
    default:
      break;
  }
  for (const ConfinementGrant &grant : grants)
    if (grant.access == ConfinedAccess::kAll) TemporaryFolder(grant.path);
  TemporaryFolder("");
  return ConfineTo(grants);
}

bool ConfineToReading(const char *archivePath) {
  if (!CanConfine()) return true;
  return ConfineTo({{"/usr", ConfinedAccess::kReadTree}, {archivePath, ConfinedAccess::kReadFile}});
}
