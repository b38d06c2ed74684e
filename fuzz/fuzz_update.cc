#include "fuzz/fuzz_update.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "depak/result_codes.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_engine_call.h"

namespace {

const char kTreeName[] = "add";

std::string ReadWhole(const std::string &path) {
  std::string bytes;
  FILE *file = fopen(path.c_str(), "rb");
  FuzzRequire(file != nullptr, "the updated archive can be read");
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  fclose(file);
  return bytes;
}

void WriteFile(const std::string &path, const void *data, size_t size) {
  FILE *file = fopen(path.c_str(), "wb");
  FuzzRequire(file != nullptr && fwrite(data, 1, size, file) == size && fclose(file) == 0,
              "a file of the fuzzer can be written");
}

// add/one and add/dir/two hold the two halves of the input, add/empty nothing.
void MakeTree(const Sandbox &sandbox, const uint8_t *data, size_t size) {
  std::string tree = sandbox.root + "/" + kTreeName;
  FuzzRequire(mkdir(tree.c_str(), 0755) == 0 && mkdir((tree + "/dir").c_str(), 0755) == 0,
              "the tree to add can be made");
  WriteFile(tree + "/one", data, size / 2);
  WriteFile(tree + "/dir/two", data + size / 2, size - size / 2);
  WriteFile(tree + "/empty", "", 0);
}

// An update with warnings copied entries that libarchive only warned about;
// one whose reading passed over anything (bytes skipped before a header, a
// damaged or refused entry) failed and left the archive alone. Either way
// the checks below hold.
bool Succeeded(int16_t result) { return result == kDepakOk || result == kDepakWarnings; }

EngineCall Listed(const Sandbox &sandbox, const std::string &path) {
  return RunChecked(sandbox, nullptr, "l -s " + Quoted(path), kReadingResults);
}

// What an update wrote reads to its end and no worse than the archive it
// replaced (oldResult, that one's listing): without a warning, unless that
// one warned too (a zip's entries copied byte for byte keep the names that
// warned), and never with a damaged stretch, which a warning on the archive
// itself tells; true, or the report is shown.
bool ReadsNoWorse(const Sandbox &sandbox, const std::string &path, int16_t oldResult,
                  EngineCall *listed) {
  *listed = Listed(sandbox, path);
  bool noWorse = (listed->result == kDepakOk ||
                  (listed->result == kDepakWarnings && oldResult == kDepakWarnings)) &&
                 listed->report.find("warning: " + path + " (") == std::string::npos;
  if (!noWorse) fprintf(stderr, "before %d, now:\n%s\n", oldResult, listed->report.c_str());
  return noWorse;
}

// One update run from the sandbox's root, so that the names it stores do not
// depend on where the sandbox is; afterwards the sandbox holds what it held,
// the archive aside: no temporary, no lock file.
EngineCall RunUpdate(const Sandbox &sandbox, const std::string &line,
                     const std::string &archiveName) {
  char here[4096];
  FuzzRequire(getcwd(here, sizeof here) != nullptr && chdir(sandbox.root.c_str()) == 0,
              "the fuzzer can enter its sandbox");
  SandboxState before = ReadSandbox(sandbox);
  EngineCall call = RunChecked(sandbox, nullptr, line, kUpdatingResults);
  SandboxState after = ReadSandbox(sandbox);
  FuzzRequire(chdir(here) == 0, "the fuzzer can leave its sandbox");
  before.erase("/" + archiveName);
  after.erase("/" + archiveName);
  if (!(before == after)) {
    fprintf(stderr, "%s: result %d\n%s\n", line.c_str(), call.result, call.report.c_str());
    ShowChange(before, after);
  }
  FuzzRequire(before == after, "an update leaves nothing in its folder but the archive");
  return call;
}

void CheckAdd(const Sandbox &sandbox, const std::string &name, const FuzzControl &control,
              const std::string &original, int16_t oldResult) {
  EngineCall added = RunUpdate(
      sandbox, std::string("a -m1") + control.threads + " " + name + " " + kTreeName, name);
  std::string path = sandbox.root + "/" + name;
  if (!Succeeded(added.result)) {
    FuzzRequire(ReadWhole(path) == original, "a failed add leaves the archive as it was");
    return;
  }
  EngineCall listed;
  FuzzRequire(ReadsNoWorse(sandbox, path, oldResult, &listed),
              "an archive that a reports as written reads to its end, no worse than before");
  bool found = listed.report.find("\tadd/one\n") != std::string::npos &&
               listed.report.find("\tadd/dir/two\n") != std::string::npos;
  if (!found) fprintf(stderr, "%s\n%s\n", added.report.c_str(), listed.report.c_str());
  FuzzRequire(found, "the files added are in the archive");
}

void CheckDelete(const Sandbox &sandbox, const std::string &name, const FuzzControl &control,
                 const std::string &original, int16_t oldResult) {
  std::string line =
      std::string("d") + control.threads + " " + name + " " + Quoted(control.deletePattern);
  std::string path = sandbox.root + "/" + name;
  EngineCall deleted = RunUpdate(sandbox, line, name);
  if (!Succeeded(deleted.result)) {
    FuzzRequire(ReadWhole(path) == original, "a failed delete leaves the archive as it was");
    return;
  }
  std::string rewritten = ReadWhole(path);
  EngineCall listed;
  FuzzRequire(ReadsNoWorse(sandbox, path, oldResult, &listed),
              "an archive that d rewrote reads to its end, no worse than before");
  EngineCall again = RunUpdate(sandbox, line, name);
  FuzzRequire(again.result == kDepakNothingMatched || again.result == kDepakRefusedPath,
              "after a delete nothing is left for the same pattern");
  FuzzRequire(ReadWhole(path) == rewritten, "a delete that matches nothing changes nothing");
}

}  // namespace

void FuzzUpdates(const Sandbox &sandbox, const uint8_t *archive, size_t size,
                 const FuzzControl &control) {
  std::string name = std::string("update") + control.updateSuffix;
  std::string path = sandbox.root + "/" + name;
  std::string original(reinterpret_cast<const char *>(archive), size);
  MakeTree(sandbox, archive, size);
  WriteFile(path, archive, size);
  int16_t oldResult = Listed(sandbox, path).result;
  CheckAdd(sandbox, name, control, original, oldResult);
  WriteFile(path, archive, size);
  CheckDelete(sandbox, name, control, original, oldResult);
  FuzzRequire(RemoveTree(sandbox.root + "/" + kTreeName) && RemoveTree(path),
              "the update's files can be removed");
}
