/*
 * Loads the engine library into the test process once and calls its entry points directly.
 * RunEngine changes the current folder of the whole process for the length of a call, so two such
 * calls must not overlap; RequestEngineStopByEntry touches no folder and may come from another
 * thread meanwhile.
 */
#include "tests/depak/engine_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const size_t kGuardBytes = 64;
const char kGuard = '\x5A';

void *EngineEntry(const char *name) {
  // Loaded at the first call and kept for the life of the process. After a failed load later calls
  // do not try again: each gets null and fails its own expectation.
  static void *engine = [] {
    void *loaded = dlopen(BuildPath(DEPAK_ENGINE_FILE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(nullptr, loaded) << dlerror();
    return loaded;
  }();
  void *entry = engine ? dlsym(engine, name) : nullptr;
  EXPECT_NE(nullptr, entry) << name;
  return entry;
}

DepakEngineRunProc EngineRunEntry() {
  static DepakEngineRunProc run =
      reinterpret_cast<DepakEngineRunProc>(EngineEntry("DepakEngineRun"));
  return run;
}

}  // namespace

EngineReply RunEngine(const std::string &folder, const std::string &commandLine,
                      const DepakEngineOptions *options, uint16_t outputSize) {
  EngineReply reply{-1, ""};
  DepakEngineRunProc run = EngineRunEntry();
  if (!run) return reply;
  // With outputSize 65529 the engine owns bytes 0 to 65529, the last for the terminator, and the
  // guard fills 65530 to 65593.
  std::vector<char> buffer(outputSize + 1 + kGuardBytes, kGuard);
  char previous[4096];
  EXPECT_NE(nullptr, getcwd(previous, sizeof previous));
  EXPECT_EQ(0, chdir(folder.c_str())) << folder;
  reply.result = run(commandLine.c_str(), buffer.data(), outputSize, options);
  EXPECT_EQ(0, chdir(previous));
  for (size_t i = outputSize + 1; i < buffer.size(); ++i)
    EXPECT_EQ(kGuard, buffer[i]) << "byte " << i << " written past the output";
  // The buffer was filled with a non-zero byte, so a terminator found here was written during the
  // call.
  const char *end = static_cast<const char *>(memchr(buffer.data(), '\0', outputSize + 1));
  EXPECT_NE(nullptr, end) << "the report is not terminated within its buffer";
  if (end) reply.report.assign(buffer.data(), static_cast<size_t>(end - buffer.data()));
  return reply;
}

void RequestEngineStopByEntry() {
  static DepakEngineRequestStopProc stop =
      reinterpret_cast<DepakEngineRequestStopProc>(EngineEntry("DepakEngineRequestStop"));
  ASSERT_NE(nullptr, stop);
  stop();
}

bool MakeManyFilesZip(const std::string &folder) {
  if (mkdir((folder + "/many").c_str(), 0755) != 0) return false;
  for (int i = 0; i < 40; ++i)
    WriteFile(folder + "/many/file-" + std::to_string(100 + i) + ".txt", "some text\n");
  // Packed by the engine under test, so a broken "a" command fails the callers' setup too.
  return RunEngine(folder, "a many.zip many").result == 0;
}
