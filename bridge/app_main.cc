/*
 * Runs one command from start to finish: split, bind, dispatch, record, then release in the
 * reverse order. The arguments are freed last on both paths, and a result is recorded only when
 * the library was bound.
 */
#include "bridge/app_main.h"

#include "archiver/archiver_binding.h"
#include "archiver/work_file.h"
#include "bridge/command_line.h"
#include "bridge/dispatch.h"
#include "common/messages.h"
#include "common/show_error.h"
#include "settings/record_result.h"

CommandResult AppMain(AppInstance, AppInstance, const char *commandLine, int) {
  ArgList args = SplitCommandLine(commandLine);
  CommandResult result;
  if (BindArchiver() == 0) {
    ShowError(kLibraryNotLoadedText, kLibraryNotLoadedTitle);
    result = kResultFailed;
  } else {
    // Failure is not tested here: the operations that need the buffer check it for null
    // themselves.
    AllocateWorkBuffer();
    uint16_t reportFlag;
    result = DispatchCommand(args, &reportFlag);
    RecordResult(result, reportFlag);
    FreeWorkBuffer();
    ReleaseArchiver();
  }
  FreeArgList(args.elements, args.count);
  return result;
}
