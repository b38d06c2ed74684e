// Any bytes as an archive, through the engine in this process: listed,
// tested, checked, extracted with paths into a fresh destination and then
// extracted again without paths over what the first extraction left; then
// updated by a and d in a copy named for a format the engine writes. The
// input's last byte is not the archive's: it chooses threads, the copy's
// format and d's pattern (fuzz_control.h). After each call nothing outside
// the destination has changed, the report is one line per line, and the
// result is one that the command can give for an archive's content; the
// listing is no more lenient than libarchive's own reading of every format.
// Each call may write files of at most 1 MiB.
#include <errno.h>
#include <linux/capability.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "depak/engine/engine_run.h"
#include "depak/result_codes.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_control.h"
#include "fuzz/fuzz_engine_call.h"
#include "fuzz/fuzz_sandbox.h"
#include "fuzz/fuzz_second_reading.h"
#include "fuzz/fuzz_update.h"

namespace {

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

// The number in the listing's total: "3 entries, archive 1024 bytes".
uint64_t ListedEntries(const std::string &report) {
  size_t total = report.rfind(" entr");
  if (total == std::string::npos) return 0;
  size_t start = report.find_last_not_of("0123456789", total - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return strtoull(report.c_str() + start, nullptr, 10);
}

// The size column of the listing's total: the bytes that its entries hold.
uint64_t ListedBytes(const std::string &report) {
  size_t total = report.rfind(" entr");
  size_t line = total == std::string::npos ? std::string::npos : report.rfind('\n', total);
  return line == std::string::npos ? 0 : strtoull(report.c_str() + line + 1, nullptr, 10);
}

// An update reads every entry and compresses it again: entries of a few
// bytes in the archive that decompress to gigabytes would spend the input's
// whole time there, and tell no more than a few megabytes do.
const uint64_t kMostBytesToUpdate = 4 << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  GiveUpMakingDevices(TheSandbox());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const FuzzControl control = ControlOf(size > 0 ? data[size - 1] : 0);
  if (size > 0) --size;
  const Sandbox &sandbox = TheSandbox();
  WriteArchive(sandbox, data, size);
  const SandboxState before = ReadSandbox(sandbox);
  const std::string archive = Quoted(sandbox.archive);
  const std::string destination = Quoted(sandbox.destination);
  const std::string threads = control.threads;

  // Listing and testing only read; the look at the sandbox after each
  // extraction covers them too.
  EngineCall listed = RunChecked(sandbox, nullptr, "l " + archive, kReadingResults);
  int16_t tested =
      RunChecked(sandbox, nullptr, "t" + threads + " " + archive, kReadingResults).result;
  FuzzRequire(
      CheckEngineArchive(sandbox.archive.c_str(), 0, nullptr) == ReadsToTheEnd(listed.result),
      "the header check agrees with the listing");
  FuzzRequire(CheckEngineArchive(sandbox.archive.c_str(), 1, nullptr) == ReadsToTheEnd(tested),
              "the data check agrees with the test");
  // The engine reads more strictly than libarchive alone (gzip's check
  // sums), never less: what libarchive opens is an archive to it too, what
  // libarchive calls no archive is none (or damaged, where a gzip member did
  // not match its trailer), and what the engine lists whole libarchive reads
  // to its end, with no fewer entries.
  SecondReading again = ReadAgain(sandbox.archive);
  FuzzRequire(!again.opened ||
                  (listed.result != kDepakUnknownFormat && listed.result != kDepakNeedsProgram),
              "what libarchive alone opens is an archive to the engine");
  FuzzRequire(!again.noArchive || listed.result == kDepakUnknownFormat ||
                  listed.result == kDepakDamagedArchive,
              "what libarchive alone calls no archive is none to the engine");
  if (listed.result == kDepakOk || listed.result == kDepakWarnings) {
    FuzzRequire(again.clean, "what the engine lists whole, libarchive reads to its end");
    FuzzRequire(ListedEntries(listed.report) <= again.headers,
                "the engine lists no more entries than the archive has headers");
  }
  int16_t extracted =
      RunChecked(sandbox, &before, "x" + threads + " " + archive + " -o " + destination,
                 kExtractingResults)
          .result;
  RunChecked(sandbox, &before, "e -y" + threads + " " + archive + " -o " + destination,
             kExtractingResults);
  FuzzRequire((listed.result == kDepakUnknownFormat) == (tested == kDepakUnknownFormat) &&
                  (listed.result == kDepakUnknownFormat) == (extracted == kDepakUnknownFormat),
              "listing, test and extraction agree on whether the bytes are an archive");
  FuzzRequire((listed.result == kDepakNeedsProgram) == (tested == kDepakNeedsProgram) &&
                  (listed.result == kDepakNeedsProgram) == (extracted == kDepakNeedsProgram),
              "listing, test and extraction agree on whether a program is missing");
  bool special = false;
  FuzzRequire(RemoveTree(sandbox.destination, &special), "the destination can be removed");
  FuzzRequire(!special, "extraction makes only files, folders and links");
  if (ListedBytes(listed.report) <= kMostBytesToUpdate) FuzzUpdates(sandbox, data, size, control);
  return 0;
}
