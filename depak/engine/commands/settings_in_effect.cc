/*
 * Settles a setting when a command asks for it: the command's own value wins, then the caller's
 * option if it is in range, then a default. The archive functions choose between a named archive
 * and the standard streams by the same archiveIsStream flag.
 */
#include "depak/engine/commands/settings_in_effect.h"

#include "depak/engine/commands/commands.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/code_page.h"
#include "depak/result_codes.h"

int CompressionLevelOf(const EngineRun &run) {
  if (run.command.compressionLevel >= 0) return run.command.compressionLevel;
  int level = run.options.compressionLevel;
  // An option outside 0 to 9, say 12, counts as not given and becomes -1.
  return level >= 0 && level <= 9 ? level : -1;
}

bool OverwritesExisting(const EngineRun &run) {
  switch (run.command.overwrite) {
    case OverwriteChoice::kAlways:
      return true;
    case OverwriteChoice::kNever:
      return false;
    case OverwriteChoice::kFromOptions:
      break;
  }
  // Exactly 1 turns overwriting on; other values count as no.
  return run.options.overwriteByDefault == 1;
}

unsigned NameCodePageOf(const EngineRun &run) {
  if (run.command.nameCodePage != 0) return run.command.nameCodePage;
  int chosen = run.options.nameCodePage;
  // An option of 0, a negative one or 70000 falls to the default, so the cast never meets a
  // negative number.
  return chosen > 0 && chosen <= 65535 ? static_cast<unsigned>(chosen) : DefaultNameCodePage();
}

bool OpenArchiveToRead(const EngineRun &run, ArchiveInput *input) {
  const SecretText *password = &run.command.password;
  unsigned codePage = NameCodePageOf(run);
  if (run.command.archiveIsStream)
    return input->OpenStandardInput(codePage, run.report, run.outcome, password);
  return input->Open(run.command.archive, codePage, run.report, run.outcome, password);
}

const WriteFormat *WritableFormatOf(const EngineRun &run) {
  if (run.command.archiveIsStream) {
    // A stream is written once from its start: only a tar format can be.
    std::string suffix = run.command.streamFormat.empty() ? "tar" : run.command.streamFormat;
    // WriteFormatFor is given an archive name, so the suffix is made into one: tar.gz is looked up
    // as "-.tar.gz".
    const WriteFormat *format = WriteFormatFor("-." + suffix);
    // A format that is found but is not tar falls through to the same report as an unknown suffix.
    if (format && IsTarFormat(*format)) return format;
    ReportFailure(run.report, run.outcome, kDepakUnknownFormat,
                  "cannot write this format to standard output", "-t" + suffix,
                  "the formats are tar, tar.gz (tgz), tar.bz2, tar.xz, tar.zst");
    return nullptr;
  }
  const WriteFormat *format = WriteFormatFor(run.command.archive);
  if (format) return format;
  ReportFailure(run.report, run.outcome, kDepakUnknownFormat, "cannot write this format",
                run.command.archive, WritableSuffixesHint());
  return nullptr;
}
