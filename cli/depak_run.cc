#include "cli/depak_run.h"

#include <string.h>

#include "cli/depak_arguments.h"
#include "cli/help_text.h"
#include "cli/library_binding.h"
#include "cli/text_output.h"
#include "depak/result_codes.h"

namespace {

// Where the report goes: all of it to standard output, the failures to
// standard error as well; all of it to standard error when standard output
// carries data.
struct ReportStreams {
  bool toErrorsOnly;
  bool outputFailed;
  bool errorLineOpen;  // the last failure's piece on standard error did not end its line
};

void WriteMessage(TextStream stream, const std::string &text) {
  WriteText(stream, text.data(), text.size());
}

void DEPAK_CALL TakeReport(void *context, const char *text, uint32_t length, int16_t problem) {
  ReportStreams *streams = static_cast<ReportStreams *>(context);
  if (streams->toErrorsOnly) {
    if (!problem) WriteText(TextStream::kErrors, text, length);
  } else if (!streams->outputFailed && !WriteText(TextStream::kOutput, text, length)) {
    streams->outputFailed = true;
  }
  if (!problem || length == 0) return;
  if (!streams->errorLineOpen) WriteText(TextStream::kErrors, "depak: ", 7);
  WriteText(TextStream::kErrors, text, length);
  streams->errorLineOpen = text[length - 1] != '\n';
}

int UsageError(const std::string &problem) {
  WriteMessage(TextStream::kErrors, "depak: " + problem + "\n" + kDepakUsage);
  return kDepakBadCommandLine;
}

int ExitStatus(int16_t result) { return result >= 0 && result <= 255 ? result : 255; }

}  // namespace

int RunDepak(const std::vector<std::string> &arguments) {
  DepakInvocation invocation = ReadDepakArguments(arguments);
  switch (invocation.ask) {
    case DepakAsk::kHelp:
      return WriteText(TextStream::kOutput, kDepakHelp, strlen(kDepakHelp)) ? 0 : kDepakCannotWrite;
    case DepakAsk::kVersion:
      return WriteText(TextStream::kOutput, kDepakVersion, strlen(kDepakVersion))
                 ? 0
                 : kDepakCannotWrite;
    case DepakAsk::kUsageError:
      return UsageError(invocation.problem);
    case DepakAsk::kRun:
      break;
  }
  DepakLibrary library;
  char problem[4096];
  if (!LoadDepakLibrary(&library, problem, sizeof problem)) {
    WriteMessage(TextStream::kErrors, std::string("depak: ") + problem + "\n");
    return kDepakEngineUnavailable;
  }
  // The library's bar, on a terminal only (the library looks), unless -q.
  library.setCursorMode(!invocation.quiet && library.cursorModeDrawsOnTerminal ? 1 : 0);
  ReportStreams streams = {invocation.dataOnOutput, false, false};
  // "-" names depak's own standard input and output.
  int16_t result = library.stream(invocation.commandLine.c_str(), TakeReport, &streams,
                                  DePakStreamStandardStreams);
  if (result == kDepakBadCommandLine) WriteMessage(TextStream::kErrors, kDepakUsage);
  // A report that could not be written whole is a failure of its own.
  if (result == kDepakOk && streams.outputFailed) return kDepakCannotWrite;
  return ExitStatus(result);
}
