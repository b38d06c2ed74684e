#include "bridge/dispatch.h"

#include "archiver/archive_operations.h"
#include "archiver/depak_entry_points.h"
#include "archiver/archiver_binding.h"
#include "bridge/command_table.h"
#include "platform/entry_point_call.h"
#include "settings/settings_commands.h"

namespace {

CommandResult GetVersionCommand(const ArgList &) { return 1; }

CommandResult GetRunningCommand(const ArgList &) {
  DePakGetRunningProc getRunning = BoundEntryPoint<DePakGetRunningProc>(kRowGetRunning);
  if (getRunning == nullptr) return kResultFailed;
  return CallEntryPoint(getRunning);
}

CommandResult ConfigDialogCommand(const ArgList &args) {
  return RunConfigDialog(args.elements[1], args.elements[2]);
}

struct CommandRowAction {
  CommandResult (*run)(const ArgList &args);
  int16_t elementsRead;  // the row reads elements 0 to elementsRead - 1
};

// Indexed by CommandRow.
const CommandRowAction kRowActions[] = {
    {GetVersionCommand, 1},         // DePakGetVersion
    {GetRunningCommand, 1},         // DePakGetRunning
    {GetBackGroundModeCommand, 1},  // DePakGetBackGroundMode
    {SetBackGroundModeCommand, 3},  // DePakSetBackGroundMode WORKFILE N
    {GetCursorModeCommand, 1},      // DePakGetCursorMode
    {SetCursorModeCommand, 3},      // DePakSetCursorMode WORKFILE N
    {GetCursorIntervalCommand, 1},  // DePakGetCursorInterval
    {SetCursorIntervalCommand, 3},  // DePakSetCursorInterval WORKFILE N
    {RunArchiveCommand, 2},         // DePak WORKFILE [LIBRARY-ARGUMENT...]
    {RunArchiveCheck, 4},           // DePakCheckArchive WORKFILE ARCHIVE MODE
    {ConfigDialogCommand, 3},       // DePakConfigDialog WORKFILE MODE
};
static_assert(sizeof kRowActions / sizeof kRowActions[0] == kCommandCount, "one action per row");

// Drops a leading f or F from word, setting the report flag.
const char *TakeReportPrefix(const char *word, uint16_t *reportFlag) {
  unsigned char first = static_cast<unsigned char>(word[0]);
  if (first == 'f' || first == 'F') {
    *reportFlag = 1;
    return word + 1;
  }
  return word;
}

}  // namespace

CommandResult DispatchCommand(const ArgList &args, uint16_t *reportFlag) {
  *reportFlag = 0;
  if (args.count < 1 || args.elements[0] == nullptr) return kResultFailed;
  CommandRow row = FindCommand(TakeReportPrefix(args.elements[0], reportFlag));
  if (row == kNoRow || !args.complete) return kResultFailed;
  const CommandRowAction &action = kRowActions[row];
  if (args.count < action.elementsRead) return kResultFailed;
  return action.run(args);
}
