#include "depak/engine/update/background_flush.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A flush refused by the system (a pipe cannot be flushed: EINVAL) must come
// back from Stop: the caller's own flush might never hear of it again.
TEST(BackgroundFlushTest, AFailedFlushIsKeptForTheCaller) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    BackgroundFlush flush;
    flush.Grew(ends[1], BackgroundFlush::kStep);
    for (int waited = 0; flush.FirstError() == 0 && waited < 10000; ++waited) usleep(1000);
    EXPECT_EQ(flush.FirstError(), EINVAL);
    flush.Grew(ends[1], 3 * BackgroundFlush::kStep);
    EXPECT_EQ(flush.Stop(), EINVAL) << "the first failure stays";
  }
  close(ends[0]);
  close(ends[1]);
}

TEST(BackgroundFlushTest, StopsCleanlyWithOrWithoutFlushing) {
  char name[] = "/tmp/background-flush-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  for (uint64_t size : {uint64_t{0}, BackgroundFlush::kStep - 1, BackgroundFlush::kStep,
                        5 * BackgroundFlush::kStep}) {
    BackgroundFlush flush;
    for (uint64_t at = 0; at <= size; at += BackgroundFlush::kStep / 2) flush.Grew(fd, at);
    flush.Grew(fd, size);
    EXPECT_EQ(flush.Stop(), 0) << size;
    EXPECT_EQ(flush.Stop(), 0) << "a second stop, as the destructor makes";
  }
  close(fd);
}

}  // namespace
