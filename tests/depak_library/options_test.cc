// The library's options in [DEPAK] of ARCHIVER.INI, as the engine gets them.
#include <gtest/gtest.h>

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

}  // namespace
