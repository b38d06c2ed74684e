// Background mode: archive work runs at a lower CPU and I/O priority, and the
// priorities are put back afterwards.
#include <gtest/gtest.h>
#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/observation.h"
#include "tests/support/process.h"

namespace {

// Checks that archive work runs at a raised nice value and in the idle I/O class while background
// mode is on, and that the caller's own values are back afterwards. The tests run work that
// records the priorities it sees, then compare the record with ExpectedBackgroundNice and, after
// direct library calls, the process's own nice value with what it was before. The mode comes from
// setBackGroundMode or from GroundMode in the settings.
int IoPriority() { return static_cast<int>(syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0)); }

// Ten above the current value, held between 10 and 19, the highest nice on Linux: 0 gives 10, 5
// gives 15, 15 would be 25 and gives 19, -5 would be 5 and gives 10.
int ExpectedBackgroundNice(int nice) {
  int lowered = nice + 10 < 10 ? 10 : nice + 10;
  return lowered > 19 ? 19 : lowered;
}

class BackgroundPriorityTest : public DepakLibraryTest {};

TEST_F(BackgroundPriorityTest, NonZeroModesLowerBothPrioritiesOnlyDuringTheWork) {
  const int nice = getpriority(PRIO_PROCESS, 0);
  const int ioPriority = IoPriority();
  // Any nonzero mode counts as on, so -2 must act like 1, while 0 must leave both values as the
  // caller has them.
  struct Case {
    int16_t mode;
    int expectedNice;
    int expectedIoClass;
  } cases[] = {
      {0, nice, static_cast<int>(IOPRIO_PRIO_CLASS(ioPriority))},
      {1, ExpectedBackgroundNice(nice), IOPRIO_CLASS_IDLE},
      {-2, ExpectedBackgroundNice(nice), IOPRIO_CLASS_IDLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    library_.setBackGroundMode(c.mode);
    std::string observed = RunDePak("observe");
    EXPECT_EQ(ObservedValue(observed, "nice"), c.expectedNice) << observed;
    EXPECT_EQ(ObservedValue(observed, "ioclass"), c.expectedIoClass) << observed;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
    EXPECT_EQ(IoPriority(), ioPriority);
  }
}

TEST_F(BackgroundPriorityTest, AnAlreadyRaisedNiceGoesTenHigherUpToNineteen) {
  const int nice = getpriority(PRIO_PROCESS, 0);
  library_.setBackGroundMode(1);
  for (int start : {5, 15}) {
    SCOPED_TRACE(start);
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, start), 0);
    std::string observed = RunDePak("observe");
    EXPECT_EQ(ObservedValue(observed, "nice"), ExpectedBackgroundNice(start)) << observed;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), start);
  }
  // Linux lets a process raise its nice value freely, but lowering it takes privilege or a
  // suitable RLIMIT_NICE, so this restore needs that right.
  ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice), 0);
}

TEST_F(BackgroundPriorityTest, ArchiveChecksRunInTheBackgroundToo) {
  const int nice = getpriority(PRIO_PROCESS, 0);
  std::string archive = folder_.Join("archive");
  // The check leaves its record in the archive file itself, which is read back below.
  WriteFile(archive, "");
  library_.setBackGroundMode(1);
  EXPECT_EQ(library_.checkArchive(archive.c_str(), 0), 1);
  std::string observed;
  ReadFile(archive, &observed);
  EXPECT_EQ(ObservedValue(observed, "nice"), ExpectedBackgroundNice(nice)) << observed;
  EXPECT_EQ(ObservedValue(observed, "ioclass"), IOPRIO_CLASS_IDLE) << observed;
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
}

TEST_F(BackgroundPriorityTest, OvakHandsOnTheStoredGroundMode) {
  const int nice = getpriority(PRIO_PROCESS, 0);
  struct Case {
    const char *settings;
    int expectedNice;
  } cases[] = {
      {"[HESTRAL]\nGroundMode=1\n", ExpectedBackgroundNice(nice)},
      {"[HESTRAL]\nGroundMode=0\n", nice},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    std::string work = folder_.Join("work");
    // A separate process, which gets the mode from the settings just written and not from
    // library_.
    ProcessResult run = RunProcess({folder_.Join("ovak"), "DePak", work, "observe"});
    EXPECT_EQ(run.exitStatus, kDepakOk) << run.standardError;
    std::string observed;
    ASSERT_TRUE(ReadFile(work, &observed));
    EXPECT_EQ(ObservedValue(observed, "nice"), c.expectedNice) << observed;
  }
}

}  // namespace
