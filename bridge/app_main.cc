#include "bridge/app_main.h"

#include "archiver/depak_entry_points.h"
#include "archiver/work_file.h"
#include "bridge/archiver_binding.h"
#include "bridge/command_line.h"
#include "bridge/dispatch.h"
#include "common/checked_alloc.h"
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
    g_workBuffer = static_cast<char *>(CheckedAlloc(kWorkBufferSize));
    result = DispatchCommand(args);
    RecordResult(result);
    FreeBlock(g_workBuffer);
    g_workBuffer = nullptr;
    ReleaseArchiver();
  }
  FreeArgList(args.elements, args.count);
  return result;
}
