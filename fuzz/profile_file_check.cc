/*
 * Repeats one planned edit on a real file and compares the outcome with what the caller expects.
 * Each case overwrites the same file, whose folder is made on first use and removed at exit, so
 * cases must run one after another.
 */
#include "fuzz/profile_file_check.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "fuzz/profile_lines.h"
#include "fuzz/reference_number.h"
#include "profile/profile_file.h"

namespace {

// Negative, so that the conversion to uint16_t is exercised too: the default comes back as 65529.
const int16_t kDefault = -7;

// Kept outside ProfilePath because the exit handler takes no arguments.
std::string g_folder;

std::string PathIn(const char *name) { return g_folder + "/" + name; }

void RemoveFolder() {
  unlink(PathIn("ARCHIVER.INI").c_str());
  // rmdir only removes an empty folder, so a lock file left beside the profile has to go first; if
  // there is none, this unlink fails harmlessly.
  unlink(PathIn("ARCHIVER.INI.lock").c_str());
  rmdir(g_folder.c_str());
}

const std::string &ProfilePath() {
  static std::string path;
  if (path.empty()) {
    const char *temporary = getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/ovak-profile-fuzz-XXXXXX";
    FuzzRequire(mkdtemp(&pattern[0]) != nullptr, "a temporary folder can be made");
    g_folder = pattern;
    atexit(RemoveFolder);
    path = PathIn("ARCHIVER.INI");
  }
  return path;
}

void WriteFile(const std::string &path, const std::string &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  FuzzRequire(file != nullptr, "the fuzzer can write its profile file");
  // Buffered bytes may reach the file only at fclose, so its result is checked as well.
  FuzzRequire(fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fclose(file) == 0,
              "the fuzzer can fill its profile file");
}

std::string ReadFile(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  FuzzRequire(file != nullptr, "the profile file is still there");
  std::string bytes;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

// What ProfileReadInt must give for a key that holds value.
uint16_t IntegerReadFrom(const std::string &value) {
  std::string reading = ReadingOfValue(value);
  if (reading.empty()) return static_cast<uint16_t>(kDefault);
  size_t start = reading.find_first_not_of(" \t");
  // With nothing but blanks the number is empty text of length 0; leaving npos would put the
  // pointer and length out of range.
  if (start == std::string::npos) start = reading.size();
  return static_cast<uint16_t>(
      ReferenceSignedModulo65536(reading.data() + start, reading.size() - start));
}

}  // namespace

void CheckWriteThroughFile(const ProfileFileCase &fileCase) {
  const std::string &path = ProfilePath();
  WriteFile(path, fileCase.before);
  bool stored = ProfileWriteString(path.c_str(), fileCase.section.c_str(), fileCase.key.c_str(),
                                   fileCase.value.c_str());
  FuzzRequire(stored == fileCase.storable, "the file write succeeds unless the edit is refused");
  // Checked for a refused edit as well, where after equals before and the file must be untouched.
  FuzzRequire(ReadFile(path) == fileCase.after, "the file holds exactly the edited bytes");
  if (!fileCase.storable) return;
  FuzzRequire(ProfileReadInt(path.c_str(), fileCase.section.c_str(), fileCase.key.c_str(),
                             kDefault) == IntegerReadFrom(fileCase.value),
              "the stored value reads back as its number");
}
