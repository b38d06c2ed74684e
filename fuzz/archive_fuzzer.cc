// Any bytes as an archive, through the engine in this process: listed,
// tested, checked, extracted with paths into a fresh destination and then
// extracted again without paths over what the first extraction left; then a
// copy of it has entries deleted and a file added. After
// each call nothing outside the destination has changed, the report is one
// line per line, and the result is one that the command can give for an
// archive's content. Each call may write files of at most 1 MiB.
#include <archive.h>
#include <errno.h>
#include <limits.h>
#include <linux/capability.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "depak/engine/engine_run.h"
#include "depak/result_codes.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_sandbox.h"

namespace {

const uint16_t kReportSize = 65535;
const rlim_t kFileSizeLimit = 1 << 20;

// Results that reading an archive's content can give; the rest (a bad
// command line, a missing or unopenable archive, a list file, a pattern, a
// lock, the engine's own fault) cannot come from the bytes. No password is
// given, so an encrypted entry is 21 (or 23 in a 7z), never 22.
const std::initializer_list<int16_t> kReadingResults = {
    kDepakOk, kDepakDamagedArchive, kDepakUnknownFormat, kDepakOutOfMemory, kDepakInterrupted,
    kDepakRefusedPath, kDepakWarnings, kDepakNeedsProgram, kDepakCannotEncrypt,
    kDepakPasswordNeeded};
const std::initializer_list<int16_t> kExtractingResults = {
    kDepakOk, kDepakDamagedArchive, kDepakUnknownFormat, kDepakRefusedPath, kDepakCannotWrite,
    kDepakNotOverwritten, kDepakOutOfMemory, kDepakDiskFull, kDepakInterrupted, kDepakWarnings,
    kDepakNeedsProgram, kDepakCannotEncrypt, kDepakPasswordNeeded};

// Results of a or d on an archive of any content: what reading it gives, and
// what writing its entries anew can (a name too long for the format, a file
// over the fuzzer's size limit), and for d no entry that matched.
const std::initializer_list<int16_t> kUpdatingResults = {
    kDepakOk, kDepakDamagedArchive, kDepakUnknownFormat, kDepakRefusedPath, kDepakCannotWrite,
    kDepakNothingMatched, kDepakOutOfMemory, kDepakDiskFull, kDepakInterrupted, kDepakWarnings,
    kDepakNeedsProgram, kDepakCannotEncrypt, kDepakPasswordNeeded};

// What the updates write: an input's last byte picks the format, its first
// the pattern of the delete.
const char *const kUpdateSuffixes[] = {".tar", ".zip", ".7z", ".tar.gz"};
const char *const kDeletePatterns[] = {"*", "*.txt", "docs", "?*/*"};
// The threads of t, x, e, a and d, which a middle byte picks: the machine's
// number, one, or three, so that the threaded zip check, extraction and
// compression run in this process as the single-threaded paths do.
const char *const kThreadSwitches[] = {"", "-mt1 ", "-mt3 "};

// The engine refuses device nodes itself, and the fuzzer checks that nothing
// but files, folders and links is made. Should that ever break as root, a
// fuzzed archive could make a node of a real disk and write through a hard
// link to it: without CAP_MKNOD the attempt fails instead, and a FIFO, which
// needs no capability, still shows the fault.
void GiveUpMakingDevices(const Sandbox &sandbox) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
  FuzzRequire(syscall(SYS_capget, &header, capabilities) == 0, "the capabilities can be read");
  __user_cap_data_struct &set = capabilities[CAP_MKNOD / 32];
  const uint32_t bit = 1u << (CAP_MKNOD % 32);
  set.effective &= ~bit;
  set.permitted &= ~bit;
  set.inheritable &= ~bit;
  FuzzRequire(syscall(SYS_capset, &header, capabilities) == 0, "CAP_MKNOD can be given up");
  std::string probe = sandbox.root + "/device-probe";
  FuzzRequire(mknod(probe.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 && errno == EPERM,
              "no device node can be made once CAP_MKNOD is given up");
}

// libFuzzer takes SIGXFSZ for a crash; a write over the limit is to fail
// with EFBIG instead, as a full disk would.
void IgnoreFileSizeSignal() {
  static bool ignored = false;
  if (ignored) return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  FuzzRequire(sigaction(SIGXFSZ, &ignore, nullptr) == 0, "SIGXFSZ can be ignored");
  ignored = true;
}

std::string Quoted(const std::string &path) { return "'" + path + "'"; }

std::string CurrentFolder() {
  char path[PATH_MAX];
  FuzzRequire(getcwd(path, sizeof path) != nullptr, "the current folder can be named");
  return path;
}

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

void CheckReport(const char *report) {
  size_t length = strnlen(report, kReportSize + 1);
  FuzzRequire(length <= kReportSize, "the report ends within its buffer");
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(report[i]);
    if (byte == '\n') continue;
    if (byte < 0x20 || byte == 0x7F) fprintf(stderr, "report:\n%s\n", report);
    FuzzRequire(byte >= 0x20 && byte != 0x7F, "a report line holds no control byte");
  }
}

// One engine call with files limited in size, checked for what every call
// must keep; with before, also that the sandbox outside the destination is
// as it was.
int16_t RunChecked(const Sandbox &sandbox, const SandboxState *before, const std::string &line,
                   std::initializer_list<int16_t> possible) {
  // Exactly the size the engine is told, so that AddressSanitizer sees a
  // byte written past it; filled with a control byte, so that text left
  // unterminated shows.
  std::unique_ptr<char[]> report(new char[kReportSize + 1]);
  memset(report.get(), 0x01, kReportSize + 1);
  std::string folder = CurrentFolder();
  struct rlimit unlimited;
  FuzzRequire(getrlimit(RLIMIT_FSIZE, &unlimited) == 0, "the file size limit can be read");
  struct rlimit limited = unlimited;
  limited.rlim_cur = std::min(unlimited.rlim_cur, kFileSizeLimit);
  FuzzRequire(setrlimit(RLIMIT_FSIZE, &limited) == 0, "the file size limit can be lowered");
  int16_t result = RunEngineCommand(line.c_str(), report.get(), kReportSize, nullptr);
  FuzzRequire(setrlimit(RLIMIT_FSIZE, &unlimited) == 0, "the file size limit can be restored");

  CheckReport(report.get());
  if (std::find(possible.begin(), possible.end(), result) == possible.end())
    fprintf(stderr, "%s: result %d\n%s\n", line.c_str(), result, report.get());
  FuzzRequire(std::find(possible.begin(), possible.end(), result) != possible.end(),
              "the result is one that the command can give for an archive's content");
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
  return result;
}

// A second reading, by libarchive alone with the formats the engine reads,
// tar first: whether it takes the bytes for an archive (its format error
// with no format chosen says not), and whether they are no archive at all.
struct PlainReading {
  bool opened = false;
  bool noArchive = false;
};

PlainReading ReadPlainly(const std::string &path) {
  PlainReading reading;
  archive *reader = archive_read_new();
  FuzzRequire(reader != nullptr, "a reader can be made");
  archive_read_support_filter_all(reader);
  for (int (*support)(archive *) :
       {archive_read_support_format_ar, archive_read_support_format_cpio,
        archive_read_support_format_lha, archive_read_support_format_tar,
        archive_read_support_format_xar, archive_read_support_format_warc,
        archive_read_support_format_7zip, archive_read_support_format_cab,
        archive_read_support_format_rar, archive_read_support_format_rar5,
        archive_read_support_format_iso9660, archive_read_support_format_zip})
    support(reader);
  reading.opened = archive_read_open_filename(reader, path.c_str(), 10240) == ARCHIVE_OK;
  reading.noArchive =
      !reading.opened && archive_format(reader) == 0 && archive_errno(reader) == EILSEQ;
  archive_read_free(reader);
  return reading;
}

// What the check answers 1 for: warnings and refused names still read to the end.
int16_t ReadsToTheEnd(int16_t result) {
  return result == kDepakOk || result == kDepakWarnings || result == kDepakRefusedPath ? 1 : 0;
}

// d and then a on a copy of the input, written in the destination (which the
// look at the sandbox leaves out): nothing outside it changes, and an a that
// answers success leaves an archive that tests whole.
void RunUpdates(const Sandbox &sandbox, const SandboxState &before, const uint8_t *data,
                size_t size, const std::string &threads) {
  FuzzRequire(mkdir(sandbox.destination.c_str(), 0755) == 0, "the destination can be made");
  const size_t kinds = sizeof kUpdateSuffixes / sizeof kUpdateSuffixes[0];
  const size_t patterns = sizeof kDeletePatterns / sizeof kDeletePatterns[0];
  std::string copy = sandbox.destination + "/update" + kUpdateSuffixes[data[size - 1] % kinds];
  FILE *file = fopen(copy.c_str(), "wb");
  FuzzRequire(file && fwrite(data, 1, size, file) == size && fclose(file) == 0,
              "the copy to update can be written");
  const std::string archive = Quoted(copy);
  RunChecked(sandbox, &before,
             "d " + threads + archive + " '" + kDeletePatterns[data[0] % patterns] + "'",
             kUpdatingResults);
  int16_t added = RunChecked(
      sandbox, &before, "a " + threads + archive + " " + Quoted(sandbox.archive), kUpdatingResults);
  if (added == kDepakOk) {
    int16_t tested = RunChecked(sandbox, &before, "t " + archive, kReadingResults);
    FuzzRequire(tested == kDepakOk || tested == kDepakWarnings, "what an a wrote tests whole");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  GiveUpMakingDevices(TheSandbox());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IgnoreFileSizeSignal();
  const Sandbox &sandbox = TheSandbox();
  WriteArchive(sandbox, data, size);
  const SandboxState before = ReadSandbox(sandbox);
  const std::string archive = Quoted(sandbox.archive);
  const std::string destination = Quoted(sandbox.destination);

  // Listing and testing only read; the look at the sandbox after each
  // extraction covers them too.
  int16_t listed = RunChecked(sandbox, nullptr, "l " + archive, kReadingResults);
  // The engine reads more strictly than libarchive alone (gzip's check sums),
  // never less: what libarchive opens is an archive to it too, and what
  // libarchive calls no archive is none, or damaged where a gzip member
  // that libarchive inflated without a check did not match its trailer.
  PlainReading plain = ReadPlainly(sandbox.archive);
  FuzzRequire(!plain.opened || (listed != kDepakUnknownFormat && listed != kDepakNeedsProgram),
              "what libarchive alone opens is an archive to the engine");
  FuzzRequire(!plain.noArchive || listed == kDepakUnknownFormat || listed == kDepakDamagedArchive,
              "what libarchive alone calls no archive is none to the engine");
  const std::string threads =
      kThreadSwitches[size > 0
                          ? data[size / 2] % (sizeof kThreadSwitches / sizeof kThreadSwitches[0])
                          : 0];
  int16_t tested = RunChecked(sandbox, nullptr, "t " + threads + archive, kReadingResults);
  FuzzRequire(CheckEngineArchive(sandbox.archive.c_str(), 0, nullptr) == ReadsToTheEnd(listed),
              "the header check agrees with the listing");
  FuzzRequire(CheckEngineArchive(sandbox.archive.c_str(), 1, nullptr) == ReadsToTheEnd(tested),
              "the data check agrees with the test");
  int16_t extracted = RunChecked(sandbox, &before, "x " + threads + archive + " -o " + destination,
                                 kExtractingResults);
  RunChecked(sandbox, &before, "e -y " + threads + archive + " -o " + destination,
             kExtractingResults);
  FuzzRequire((listed == kDepakUnknownFormat) == (tested == kDepakUnknownFormat) &&
                  (listed == kDepakUnknownFormat) == (extracted == kDepakUnknownFormat),
              "listing, test and extraction agree on whether the bytes are an archive");
  FuzzRequire((listed == kDepakNeedsProgram) == (tested == kDepakNeedsProgram) &&
                  (listed == kDepakNeedsProgram) == (extracted == kDepakNeedsProgram),
              "listing, test and extraction agree on whether a program is missing");
  bool special = false;
  FuzzRequire(RemoveTree(sandbox.destination, &special), "the destination can be removed");
  FuzzRequire(!special, "extraction makes only files, folders and links");
  if (size > 0) {
    RunUpdates(sandbox, before, data, size, threads);
    FuzzRequire(RemoveTree(sandbox.destination), "the destination can be removed");
  }
  return 0;
}
