// The settings read and write on an ARCHIVER.INI whose HESTRAL section comes
// last, after other programs' sections of about 1 MB (and, for scale, none):
// each must scan the whole file to find the key. Each write stores another
// value than the last, so that every one really replaces the file.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "profile/profile_file.h"

namespace {

namespace fs = std::filesystem;

// Sections of other programs, of a realistic line length, up to `bytes` bytes.
std::string OtherSections(size_t bytes) {
  std::string text;
  for (int section = 0;; ++section) {
    std::string block = "[Program" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 8; ++key)
      block += "Option" + std::to_string(key) + " = a value of a plausible length\r\n";
    if (text.size() + block.size() > bytes) return text;
    text += block;
  }
}

// The settings file in a fresh folder of its own (under TMPDIR, else /tmp,
// which must be a disk for the write's flushes to mean anything).
class BenchProfile {
 public:
  explicit BenchProfile(size_t otherBytes) {
    std::string pattern = (fs::temp_directory_path() / "ovak-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/ARCHIVER.INI";
    std::string text =
        OtherSections(otherBytes) + "[HESTRAL]\r\nGroundMode=0\r\nCursorMode=4\r\nInterval=1\r\n";
    std::ofstream(path_, std::ios::binary) << text;
    bytes_ = text.size();
  }
  ~BenchProfile() {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  BenchProfile(const BenchProfile &) = delete;
  BenchProfile &operator=(const BenchProfile &) = delete;

  bool ready() const { return bytes_ > 0; }
  const char *path() const { return path_.c_str(); }
  int64_t bytes() const { return static_cast<int64_t>(bytes_); }

 private:
  std::string folder_;
  std::string path_;
  size_t bytes_ = 0;
};

void ReportFile(benchmark::State &state, const BenchProfile &profile) {
  state.SetBytesProcessed(state.iterations() * profile.bytes());
  state.counters["file_bytes"] = static_cast<double>(profile.bytes());
}

void ReadSetting(benchmark::State &state) {
  BenchProfile profile(static_cast<size_t>(state.range(0)));
  if (!profile.ready()) return state.SkipWithError("cannot make the settings file");
  uint16_t value = 0;
  for (auto _ : state) {
    value = ProfileReadInt(profile.path(), "HESTRAL", "CursorMode", 0);
    benchmark::DoNotOptimize(value);
  }
  if (value != 4) return state.SkipWithError("the read did not find the stored value");
  ReportFile(state, profile);
}

void WriteSetting(benchmark::State &state) {
  BenchProfile profile(static_cast<size_t>(state.range(0)));
  if (!profile.ready()) return state.SkipWithError("cannot make the settings file");
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    if (!ProfileWriteString(profile.path(), "HESTRAL", "CursorMode", odd ? "3" : "4"))
      return state.SkipWithError("the write failed");
  }
  if (ProfileReadInt(profile.path(), "HESTRAL", "CursorMode", 0) != (odd ? 3 : 4))
    return state.SkipWithError("the last write did not stay");
  ReportFile(state, profile);
}

// Real time: the write waits for the disk, which costs no processor time.
BENCHMARK(ReadSetting)->ArgName("other_bytes")->Arg(0)->Arg(1 << 20)->UseRealTime();
BENCHMARK(WriteSetting)->ArgName("other_bytes")->Arg(0)->Arg(1 << 20)->UseRealTime();

}  // namespace
