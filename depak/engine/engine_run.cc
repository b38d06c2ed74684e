/*
 * Takes an archive command or check from its C arguments to a result code. Both command calls
 * build a Report, into a buffer or to a callback, and share RunReported, which holds the scoped
 * settings and turns exceptions into report lines and results. RunCommand parses, then confines,
 * then works: confinement needs the parsed command and must stand before the archive is read. The
 * check makes no report and answers 0 when anything throws.
 */
#include "depak/engine/engine_run.h"

#include <new>

#include "depak/engine/commands/archive_check.h"
#include "depak/engine/commands/command_confinement.h"
#include "depak/engine/commands/command_line.h"
#include "depak/engine/commands/commands.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/code_page.h"
#include "depak/engine/system/thread_locale.h"
#include "depak/engine/report/temporary_notice.h"
#include "depak/engine/system/allocator.h"
#include "depak/result_codes.h"

namespace {

// Used when the caller passes null options. The values follow the order of the fields;
// compressionMemoryBase, the last, has none here and so becomes 0.
const DepakEngineOptions kDefaultOptions = {-1,      0, nullptr, nullptr, nullptr,
                                            nullptr, 0, nullptr, 0,       0};

void RunCommand(const char *commandLine, const DepakEngineOptions &options, Report *report,
                Outcome *outcome) {
  Command command;
  int16_t parsed = ParseCommandLine(commandLine ? commandLine : "", options.password,
                                    options.standardStreams != 0, &command, report);
  if (parsed != kDepakOk) {
    // The parser is given the report but not the outcome, so its code is passed on here.
    outcome->Fail(parsed);
    return;
  }
  report->SetQuiet(command.quiet);
  // Unconfined, a reader taken over by its archive could reach all the user's files.
  if (options.confine && !ConfineToCommand(command)) {
    ReportFailure(report, outcome, kDepakEngineUnavailable,
                  "cannot confine the archive work to the files of its command; nothing was done");
    return;
  }
  ProgressMeter progress(options);
  EngineRun run{command, options, report, outcome, &progress};
  switch (command.letter) {
    case 'a':
      RunAdd(run);
      break;
    case 'd':
      RunDelete(run);
      break;
    case 'l':
      RunList(run);
      break;
    case 't':
      RunTest(run);
      break;
    case 'x':
    case 'e':
      // x and e share these calls; the command in run still holds the letter that tells them
      // apart.
      if (command.dataToOutput)
        RunExtractToOutput(run);
      else
        RunExtract(run);
      break;
  }
}

// The command with its report, whichever way the report goes.
int16_t RunReported(const char *commandLine, const DepakEngineOptions *options, Report *reportTo) {
  Report &report = *reportTo;
  // Declared outside the try so that the handlers below can still record a failure in it.
  Outcome outcome;
  try {
    const DepakEngineOptions &chosen = options ? *options : kDefaultOptions;
    // These three objects end in reverse order, also when something throws, and then before a
    // handler's body runs.
    ScopedInterruptHandling interrupts;
    ScopedTemporaryNotice temporaries(chosen);
    ScopedThreadLocale text(ThreadCharset::kEngineText);
    RunCommand(commandLine, chosen, &report, &outcome);
  } catch (const std::bad_alloc &) {
    // bad_alloc alone does not say whether memory was short or the archive asked for an absurd
    // amount; this answer picks the message and the result.
    bool damaged = RefusedBeyondAnyArchive();
    report.Line(damaged ? "damaged archive: it asks for more memory than any archive needs"
                        : "out of memory");
    outcome.Fail(damaged ? kDepakDamagedArchive : kDepakOutOfMemory);
  } catch (...) {
    report.Line("internal failure");
    outcome.Fail(kDepakInternalError);
  }
  // Reached after success, a failed command and a caught exception alike.
  report.Finish();
  return outcome.result();
}

}  // namespace

int16_t RunEngineCommand(const char *commandLine, char *output, uint16_t outputSize,
                         const DepakEngineOptions *options) {
  Report report(output, outputSize);
  return RunReported(commandLine, options, &report);
}

int16_t StreamEngineCommand(const char *commandLine, DepakReportProc report, void *reportContext,
                            const DepakEngineOptions *options) {
  Report streamed = Report::Streamed(report, reportContext);
  return RunReported(commandLine, options, &streamed);
}

int16_t CheckEngineArchive(const char *archiveName, int16_t mode,
                           const DepakEngineOptions *options) {
  try {
    ScopedInterruptHandling interrupts;
    ScopedThreadLocale text(ThreadCharset::kEngineText);
    if (!archiveName) return 0;
    const DepakEngineOptions &chosen = options ? *options : kDefaultOptions;
    if (chosen.confine && !ConfineToReading(archiveName)) return 0;
    ProgressMeter progress(chosen);
    // Only 1 to 65535 is taken as given: 932 stays, while 0, -1 and 70000 give the default.
    unsigned codePage = chosen.nameCodePage > 0 && chosen.nameCodePage <= 65535
                            ? static_cast<unsigned>(chosen.nameCodePage)
                            : DefaultNameCodePage();
    return CheckArchive(archiveName, mode, codePage, &progress);
  } catch (...) {
    return 0;
  }
}

void RequestEngineStop() { NoteInterruption(kInterruptedOnRequest); }
