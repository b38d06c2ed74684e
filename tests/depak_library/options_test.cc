// The library's options in [DEPAK] of ARCHIVER.INI, as the engine gets them.
#include <gtest/gtest.h>

#include "depak/library/options.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/observation.h"

namespace {

class LibraryOptionsTest : public DepakLibraryTest {};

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
    unsigned memoryMb;  // 0: half the physical memory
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

}  // namespace
