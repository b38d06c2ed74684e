/*
 * Carries out the three library commands on an argument list that is already split. Each fetches
 * its entry point from the bound table, prepares the library or the buffer, makes the call and
 * hands back a result. DePak and the dialog leave their text in g_workBuffer, so it is cleared
 * before the call and written to the work file after it. Elements are indexed without a look at
 * args.count, so the caller must have checked the count.
 */
#include "archiver/archive_operations.h"

#include "archiver/depak_entry_points.h"
#include "archiver/library_command_line.h"
#include "archiver/stored_modes.h"
#include "archiver/work_file.h"
#include "archiver/archiver_binding.h"
#include "common/checked_alloc.h"
#include "platform/entry_point_call.h"
#include "settings/arg_number.h"

// Each operation checks what it needs before the first library call, so that
// a command that cannot be carried out leaves the library untouched.

CommandResult RunArchiveCommand(const ArgList &args) {
  DePakProc dePak = BoundEntryPoint<DePakProc>(kRowArchiveCommand);
  if (dePak == nullptr || g_workBuffer == nullptr) return kResultFailed;
  char *commandLine = JoinLibraryCommandLine(args);
  if (commandLine == nullptr) return kResultFailed;
  ApplyStoredModes();
  ClearWorkBuffer();
  // The limit is one byte short of the cleared buffer, so a library that keeps to it leaves the
  // last byte NUL.
  CommandResult result = CallEntryPoint(dePak, commandLine, g_workBuffer, kOutputLimit);
  FreeBlock(commandLine);
  // The text is written whatever the library answered, so a failed command's output still reaches
  // the file.
  return WriteWorkFile(args.elements[1], result);
}

CommandResult RunArchiveCheck(const ArgList &args) {
  DePakCheckArchiveProc checkArchive = BoundEntryPoint<DePakCheckArchiveProc>(kRowCheckArchive);
  if (checkArchive == nullptr) return kResultFailed;
  ApplyStoredModes();
  return CallEntryPoint(checkArchive, args.elements[2], ParseArgNumber(args.elements[3]));
}

CommandResult RunConfigDialog(const char *workFilePath, const char *modeText) {
  DePakConfigDialogProc configDialog = BoundEntryPoint<DePakConfigDialogProc>(kRowConfigDialog);
  if (configDialog == nullptr || g_workBuffer == nullptr) return kResultFailed;
  int16_t mode = ParseArgNumber(modeText);
  ClearWorkBuffer();
  // The 0 passes no owner window. This entry point takes no size, so the library must itself keep
  // to kWorkBufferSize.
  CommandResult result = CallEntryPoint(configDialog, 0, g_workBuffer, mode);
  return WriteWorkFile(workFilePath, result);
}
