// The library's options in [DEPAK] of ARCHIVER.INI, as the engine gets them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include "depak/library/options.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/observation.h"

namespace {

class LibraryOptionsTest : public DepakLibraryTest {};

// The table fixes the accepted ranges: -1 to 9 for the level and 0 or 1 for overwriting. Anything
// else falls back, so level 10 and overwrite 2 arrive as -1 and 0, while level 0 is kept as a real
// choice.
TEST_F(LibraryOptionsTest, EngineGetsTheStoredOptionsAndDefaultsForBadOnes) {
  struct Case {
    const char *settings;
    int level;
    int overwrite;
  } cases[] = {
      {"", -1, 0},
      {"[DEPAK]\nCompressionLevel=6\nOverwrite=1\n", 6, 1},
      {"[DEPAK]\nCompressionLevel=0\nOverwrite=0\n", 0, 0},
      {"[DEPAK]\nCompressionLevel=9\n", 9, 0},
      {"[DEPAK]\nCompressionLevel=-1\nOverwrite=1\n", -1, 1},
      {"[DEPAK]\nCompressionLevel=10\nOverwrite=2\n", -1, 0},
      {"[DEPAK]\nCompressionLevel=-2\nOverwrite=-1\n", -1, 0},
      // The program's own section is not the library's.
      {"[HESTRAL]\nCompressionLevel=6\nOverwrite=1\n", -1, 0},
      {"[HESTRAL]\nGroundMode=0\n[DEPAK]\nCompressionLevel=3\n", 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    // One loaded library serves the whole table, so each call must read the file just written;
    // options kept from the case before would fail here.
    WriteSettings(c.settings);
    std::string observed = RunDePak("observe");
    EXPECT_EQ(ObservedValue(observed, "level"), c.level) << observed;
    EXPECT_EQ(ObservedValue(observed, "overwrite"), c.overwrite) << observed;
  }
}

// Numbers out of range read as the default, never reduced into 16 bits;
// anything but a decimal integer too.
TEST_F(LibraryOptionsTest, LimitsOutOfRangeReadAsTheirDefault) {
  struct Case {
    const char *value;
    unsigned memoryMb;  // 0: by the command
    unsigned watchdogSeconds;
  } cases[] = {
      {"", 0, 60},          {"0", 0, 60},           {"1", 64, 1},
      {"63", 64, 63},       {"64", 64, 64},         {"200", 200, 200},
      {"+300", 300, 300},   {"65535", 65535, 65535}, {"65536", 0, 60},
      {"65538", 0, 60},     {"-1", 0, 60},          {"-65534", 0, 60},
      {"4294967298", 0, 60}, {"99999999999999999999999", 0, 60},
      {"2s", 0, 60},        {"0x10", 0, 60},        {"- 5", 0, 60},
      {"-", 0, 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    WriteSettings(std::string("[DEPAK]\nMemoryLimitMB=") + c.value + "\nWatchdogSeconds=" +
                  c.value + "\n");
    LibraryOptions options;
    ReadLibraryOptions(&options);
    EXPECT_EQ(c.memoryMb, options.memoryLimitMb);
    EXPECT_EQ(c.watchdogSeconds, options.watchdogSeconds);
  }
  WriteSettings("[DEPAK]\nCompressionLevel=65545\nOverwrite=65537\n");
  LibraryOptions options;
  ReadLibraryOptions(&options);
  EXPECT_EQ(kDefaultCompressionLevel, options.compressionLevel);
  EXPECT_EQ(0, options.overwriteByDefault);
}

// The bounds the worker really runs under, as the stand-in engine sees them
// there: its address-space limit and the base of its compression threads.
TEST_F(LibraryOptionsTest, TheWorkersMemoryBoundsFitTheCommand) {
  const unsigned long long mb = 1024 * 1024;
  const unsigned long long machine =
      static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  const unsigned long long reading = machine / 2 < 1024 * mb ? machine / 2 : 1024 * mb;
  struct Case {
    const char *settings;
    const char *command;
    unsigned long long addressSpace;
    unsigned long long base;
  } cases[] = {
      {"", "l x.zip", reading, reading},
      {"", "a x.tar.xz tree", machine / 4 + 1024 * mb, machine},
      {"[DEPAK]\nMemoryLimitMB=300\n", "a x.tar.xz tree", 300 * mb, 300 * mb},
      {"[DEPAK]\nMemoryLimitMB=300\n", "l x.zip", 300 * mb, 300 * mb},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.command);
    WriteSettings(c.settings);
    std::string observed = RunDePak(c.command);
    unsigned long long addressSpace = 0, base = 0;
    ASSERT_EQ(2, sscanf(observed.c_str(), "address-space=%llu base=%llu", &addressSpace, &base))
        << observed;
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers' build bounds its worker through ASAN_OPTIONS instead.
    EXPECT_EQ(c.addressSpace, addressSpace);
#endif
    EXPECT_EQ(c.base, base);
  }
}

}  // namespace
