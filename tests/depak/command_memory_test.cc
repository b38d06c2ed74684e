// The memory bounds of a command as the library and the engine share them
// out: the worker's bound from the library's rule, the compression threads'
// from the engine's, given what the library tells it and what the worker
// sees (the machine, its cgroup and the address space the library set).
#include <gtest/gtest.h>

#include "depak/engine/threads/thread_budget.h"
#include "depak/library/memory_bounds.h"

namespace {

const uint64_t kMb = 1024 * 1024;
const uint64_t kGb = 1024 * kMb;

TEST(CommandMemoryTest, TheWorkerHoldsTheThreadsBoundAndWhatReadingNeeds) {
  const struct {
    const char *what;
    uint64_t physical;
    uint64_t cgroup;
    unsigned memoryLimitMb;
    bool writing;
    uint64_t worker;
    uint64_t threads;
  } cases[] = {
      {"writing, the machine alone", 24 * kGb, 0, 0, true, 7 * kGb, 6 * kGb},
      {"writing under a cgroup", 24 * kGb, 8 * kGb, 0, true, 7 * kGb, 2 * kGb},
      {"writing, a cgroup above the machine", 24 * kGb, 64 * kGb, 0, true, 7 * kGb, 6 * kGb},
      {"writing on a small machine", 2 * kGb, 0, 0, true, 1536 * kMb, 512 * kMb},
      {"writing, the machine unknown", 0, 0, 0, true, kGb, 256 * kMb},
      {"reading", 24 * kGb, 0, 0, false, kGb, 256 * kMb},
      {"reading on a small machine", kGb, 0, 0, false, 512 * kMb, 128 * kMb},
      {"reading on a tiny machine", 64 * kMb, 0, 0, false, 64 * kMb, 16 * kMb},
      {"writing within MemoryLimitMB", 24 * kGb, 0, 800, true, 800 * kMb, 200 * kMb},
      {"reading within MemoryLimitMB", 24 * kGb, 0, 4096, false, 4 * kGb, kGb},
      {"MemoryLimitMB under a lower cgroup", 24 * kGb, 2 * kGb, 4096, true, 4 * kGb, 512 * kMb},
      {"MemoryLimitMB above the machine", 2 * kGb, 0, 8192, true, 8 * kGb, 512 * kMb},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    CommandMemory memory = CommandMemoryFor(c.physical, c.memoryLimitMb, c.writing);
    EXPECT_EQ(c.worker, memory.workerBytes);
    // The worker sees the address space the library gave it.
    MemoryLimits seen = {c.physical, c.cgroup, memory.workerBytes};
    uint64_t threads = CompressionMemoryBound(seen, memory.compressionBase);
    EXPECT_EQ(c.threads, threads);
    // Whatever the threads take, a writing command has its reading's room beside it.
    if (c.writing && c.memoryLimitMb == 0 && c.physical != 0) {
      EXPECT_GE(memory.workerBytes, threads + kReadingMemoryBytes);
    }
  }
}

TEST(CommandMemoryTest, OnlyAAndDWriteAnArchive) {
  const struct {
    const char *line;
    bool writes;
  } cases[] = {
      {"a x.zip src", true}, {"  D x.zip y", true}, {"a", true},         {"l x.zip", false},
      {"x x.zip", false},    {"add x.zip", false},  {"\ta\tx.7z", true}, {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(c.writes, WritesArchive(c.line)) << c.line;
}

}  // namespace
