/*
 * Runs one engine command inside the fuzzer's process and checks what it leaves behind. RunChecked
 * lowers the process's file size limit, calls the engine, puts the limit back, and only then
 * judges the report, the result code, the current folder and, when given an earlier state, the
 * sandbox. The result lists say which codes a caller may accept for its kind of command. Signal
 * handling, the file size limit and the current folder belong to the whole process, so each call
 * must leave the last two as it found them.
 */
#include "fuzz/fuzz_engine_call.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "depak/engine/engine_run.h"
#include "depak/result_codes.h"
#include "fuzz/fuzz_check.h"

// No password is given, so an encrypted entry is 21 (or 23 in a 7z), never 22.
const std::initializer_list<int16_t> kReadingResults = {kDepakOk,
                                                        kDepakDamagedArchive,
                                                        kDepakUnknownFormat,
                                                        kDepakOutOfMemory,
                                                        kDepakInterrupted,
                                                        kDepakRefusedPath,
                                                        kDepakWarnings,
                                                        kDepakNeedsProgram,
                                                        kDepakCannotEncrypt,
                                                        kDepakPasswordNeeded};
// The reading results plus three that come from making files: kDepakCannotWrite,
// kDepakNotOverwritten and kDepakDiskFull.
const std::initializer_list<int16_t> kExtractingResults = {kDepakOk,
                                                           kDepakDamagedArchive,
                                                           kDepakUnknownFormat,
                                                           kDepakRefusedPath,
                                                           kDepakCannotWrite,
                                                           kDepakNotOverwritten,
                                                           kDepakOutOfMemory,
                                                           kDepakDiskFull,
                                                           kDepakInterrupted,
                                                           kDepakWarnings,
                                                           kDepakNeedsProgram,
                                                           kDepakCannotEncrypt,
                                                           kDepakPasswordNeeded};
// The same as for extracting, with kDepakNothingMatched in place of kDepakNotOverwritten. All
// three lists hold kDepakInterrupted, so an interruption passes the result check in RunChecked and
// reaches the raise after it.
const std::initializer_list<int16_t> kUpdatingResults = {kDepakOk,
                                                         kDepakDamagedArchive,
                                                         kDepakUnknownFormat,
                                                         kDepakRefusedPath,
                                                         kDepakCannotWrite,
                                                         kDepakNothingMatched,
                                                         kDepakOutOfMemory,
                                                         kDepakDiskFull,
                                                         kDepakInterrupted,
                                                         kDepakWarnings,
                                                         kDepakNeedsProgram,
                                                         kDepakCannotEncrypt,
                                                         kDepakPasswordNeeded};

namespace {

const uint16_t kReportSize = 65535;
// 1048576 bytes, counted for each file by itself and not for all files of a command together.
const rlim_t kFileSizeLimit = 1 << 20;

// libFuzzer takes SIGXFSZ for a crash; a write over the limit is to fail
// with EFBIG instead, as a full disk would.
void IgnoreFileSizeSignal() {
  // The signal's disposition holds for the whole process and outlasts the call, so setting it once
  // is enough for all later commands.
  static bool ignored = false;
  if (ignored) return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  FuzzRequire(sigaction(SIGXFSZ, &ignore, nullptr) == 0, "SIGXFSZ can be ignored");
  ignored = true;
}

std::string CurrentFolder() {
  char path[PATH_MAX];
  FuzzRequire(getcwd(path, sizeof path) != nullptr, "the current folder can be named");
  return path;
}

// The machine listing separates its fields by tabs; nothing else may hold one.
void CheckReport(const char *report, bool tabs) {
  size_t length = strnlen(report, kReportSize + 1);
  FuzzRequire(length <= kReportSize, "the report ends within its buffer");
  for (size_t i = 0; i < length; ++i) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and fall under 0x20; as
    // unsigned it is 195 and passes.
    unsigned char byte = static_cast<unsigned char>(report[i]);
    if (byte == '\n' || (tabs && byte == '\t')) continue;
    // The text is printed before the check, whose own message cannot show which report was at
    // fault. A carriage return (0x0D) counts as a control byte here, and so does a tab when tabs
    // is false.
    if (byte < 0x20 || byte == 0x7F) fprintf(stderr, "report:\n%s\n", report);
    FuzzRequire(byte >= 0x20 && byte != 0x7F, "a report line holds no control byte");
  }
}

}  // namespace

// Takes two passes: the first finds created and changed entries by looking up each entry of after
// in before, the second finds the removed ones, which the first cannot meet. Equal states print
// nothing. It only prints; callers make the failing check themselves.
void ShowChange(const SandboxState &before, const SandboxState &after) {
  for (const auto &entry : after) {
    auto old = before.find(entry.first);
    if (old == before.end())
      fprintf(stderr, "created outside the destination: %s\n", entry.first.c_str());
    else if (!(old->second == entry.second))
      fprintf(stderr, "changed outside the destination: %s\n", entry.first.c_str());
  }
  for (const auto &entry : before)
    if (!after.count(entry.first))
      fprintf(stderr, "removed outside the destination: %s\n", entry.first.c_str());
}

// The line is run as given, from whatever folder is current. With before null the sandbox is not
// compared: RunUpdate does so because the archive is meant to change, and makes its own comparison
// without it.
EngineCall RunChecked(const Sandbox &sandbox, const SandboxState *before, const std::string &line,
                      std::initializer_list<int16_t> possible) {
  IgnoreFileSizeSignal();
  // Exactly the size the engine is told, so that AddressSanitizer sees a
  // byte written past it; filled with a control byte, so that text left
  // unterminated shows.
  std::unique_ptr<char[]> report(new char[kReportSize + 1]);
  memset(report.get(), 0x01, kReportSize + 1);
  std::string folder = CurrentFolder();
  struct rlimit unlimited;
  FuzzRequire(getrlimit(RLIMIT_FSIZE, &unlimited) == 0, "the file size limit can be read");
  // The copy keeps the hard limit. Lowering that too could not be undone by an unprivileged
  // process, and the restoring call below would fail.
  struct rlimit limited = unlimited;
  // Takes the smaller value, so a stricter limit already in force stays: 524288 remains 524288,
  // while an unlimited one becomes 1048576.
  limited.rlim_cur = std::min(unlimited.rlim_cur, kFileSizeLimit);
  FuzzRequire(setrlimit(RLIMIT_FSIZE, &limited) == 0, "the file size limit can be lowered");
  // Each command starts afresh, as in a worker of its own: no errno left by the last.
  errno = 0;
  int16_t result = RunEngineCommand(line.c_str(), report.get(), kReportSize, nullptr);
  // Restored before any check, because the fuzzer's own later writes must not be capped and the
  // next call would otherwise read the lowered limit as the original.
  FuzzRequire(setrlimit(RLIMIT_FSIZE, &unlimited) == 0, "the file size limit can be restored");

  // Only a line that begins with exactly these four characters may report tabs: "l -s '/x'" may,
  // "a -m1 name add" may not.
  CheckReport(report.get(), line.compare(0, 4, "l -s") == 0);
  if (std::find(possible.begin(), possible.end(), result) == possible.end())
    fprintf(stderr, "%s: result %d\n%s\n", line.c_str(), result, report.get());
  FuzzRequire(std::find(possible.begin(), possible.end(), result) != possible.end(),
              "the result is one that the command can give for an archive's content");
  // Compared with the folder at the start of this call, not a fixed one, since RunUpdate enters
  // the sandbox's root first.
  FuzzRequire(CurrentFolder() == folder, "the current folder stays as it was");
  if (before) {
    SandboxState after = ReadSandbox(sandbox);
    if (!(after == *before)) {
      fprintf(stderr, "%s: result %d\n", line.c_str(), result);
      ShowChange(*before, after);
    }
    FuzzRequire(after == *before, "nothing outside the destination is created or changed");
  }
  // Nothing here sends a signal: an interruption came from whoever runs the
  // fuzzer, and the engine took it for its own, so it is passed on.
  if (result == kDepakInterrupted) raise(SIGINT);
  // Copies the text up to its first NUL, so the caller's report outlives the buffer freed here.
  return EngineCall{result, report.get()};
}

// Nothing is escaped: a single quote within path would end the word early, which is why the
// sandbox's root must hold none.
std::string Quoted(const std::string &path) { return "'" + path + "'"; }

int16_t ReadsToTheEnd(int16_t result) {
  // Every other result gives 0, kDepakPasswordNeeded and kDepakInterrupted among them.
  return result == kDepakOk || result == kDepakWarnings || result == kDepakRefusedPath ? 1 : 0;
}
