// The threads that compression gets (cores, quotas, the memory bound) and
// the parallel gzip stream, tested in the test's own process.
#include "depak/engine/adding/compression_threads.h"

#include <archive.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "depak/engine/formats/parallel_gzip.h"
#include "depak/engine/formats/sevenzip/lzma2_blocks.h"
#include "depak/engine/system/posix/cgroup_limits.h"
#include "depak/engine/threads/thread_budget.h"
#include "depak/engine/formats/write_format.h"
#include "tests/depak/archive_fixtures.h"

namespace {

const uint64_t kMegabyte = 1ull << 20;

TEST(ThreadBudgetTest, CpuQuotaIsRoundedUpToWholeCores) {
  const struct {
    const char *cpuMax;
    int cores;
  } cases[] = {{"max 100000", 0},   {"100000 100000", 1},   {"150000 100000", 2},
               {"50000 100000", 1}, {"1500000 100000", 15}, {"", 0},
               {"garbage", 0},      {"-1 100000", 0}};
  for (const auto &c : cases) EXPECT_EQ(c.cores, CoresOfCpuQuota(c.cpuMax)) << c.cpuMax;
}

// A quarter of the least of the machine's memory, its cgroup's limit and
// the address-space limit, where each is set.
TEST(ThreadBudgetTest, MemoryBoundIsAQuarterOfTheLowestLimitSet) {
  const uint64_t g = 1024 * kMegabyte;
  const struct {
    const char *what;
    MemoryLimits limits;
    uint64_t bound;
  } cases[] = {
      {"the machine alone", {16 * g, 0, 0}, 4 * g},
      {"a cgroup below the machine", {16 * g, 2 * g, 0}, g / 2},
      {"a cgroup above the machine", {2 * g, 16 * g, 0}, g / 2},
      {"the worker's address space", {16 * g, 8 * g, g}, g / 4},
      {"address space above the cgroup", {16 * g, g, 4 * g}, g / 4},
      {"no machine figure, a cgroup", {0, 2 * g, 0}, g / 2},
      {"nothing known", {0, 0, 0}, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(c.bound, CompressionMemoryBound(c.limits, 0)) << c.what;
}

TEST(ThreadBudgetTest, ThreadsStopWhereTheNextOneWouldNotFit) {
  auto hundredEach = [](int threads) { return static_cast<uint64_t>(threads) * 100; };
  EXPECT_EQ(3, ThreadsWithin(8, 350, hundredEach));
  EXPECT_EQ(2, ThreadsWithin(2, 350, hundredEach));
  EXPECT_EQ(1, ThreadsWithin(8, 50, hundredEach));  // one thread even when it does not fit
}

TEST(ThreadBudgetTest, TheProcessHasCoresAndMemory) {
  EXPECT_GE(UsableCores(), 1);
  MemoryLimits limits = MemoryLimitsHere();
  EXPECT_GT(limits.physical, 0u);
  EXPECT_GT(CompressionMemoryBoundHere(0), 0u);
  EXPECT_LE(CompressionMemoryBoundHere(0), limits.physical / 4);
}

// A small bound cuts xz's threads to what liblzma says fits; zstd, gzip and
// zip take less per thread, so the same bound leaves them more.
TEST(CompressionThreadsTest, ASmallBoundLimitsTheThreadsToWhatFits) {
  const WriteFormat &xz = *WriteFormatFor("a.tar.xz");
  const WriteFormat &zstd = *WriteFormatFor("a.tar.zst");
  const WriteFormat &gzip = *WriteFormatFor("a.tar.gz");
  const WriteFormat &zip = *WriteFormatFor("a.zip");
  const WriteFormat &sevenZip = *WriteFormatFor("a.7z");
  const uint64_t bound = 400 * kMegabyte;
  for (const WriteFormat *format : {&xz, &zstd, &gzip, &zip, &sevenZip}) {
    SCOPED_TRACE(format->suffix);
    int threads = CompressionThreads(*format, -1, 15, bound);
    // One thread runs even where it does not fit.
    if (threads > 1) {
      EXPECT_LE(CompressionMemory(*format, -1, threads), bound);
    }
    if (threads < 15) {
      EXPECT_GT(CompressionMemory(*format, -1, threads + 1), bound);
    }
  }
  // liblzma's threaded encoder at the default level takes well over 100 MB a thread.
  int xzThreads = CompressionThreads(xz, -1, 15, bound);
  EXPECT_GE(xzThreads, 2);
  EXPECT_LE(xzThreads, 3);
  EXPECT_EQ(1, CompressionThreads(xz, -1, 15, 64 * kMegabyte));
  EXPECT_EQ(15, CompressionThreads(gzip, -1, 15, bound));
  EXPECT_EQ(15, CompressionThreads(zip, -1, 15, bound));
  // Each zip worker keeps a few MB; 8 MB leave room for fewer than 15.
  int zipThreads = CompressionThreads(zip, 9, 15, 8 * kMegabyte);
  EXPECT_GE(zipThreads, 2);
  EXPECT_LT(zipThreads, 15);
  EXPECT_LE(CompressionMemory(zip, 9, zipThreads), 8 * kMegabyte);
  EXPECT_EQ(4, CompressionThreads(zstd, 1, 4, bound));
  // A lower level needs less: more threads within the same bound.
  EXPECT_GT(CompressionThreads(xz, 1, 15, bound), xzThreads);
  // 7z's default level has a 32 MB dictionary: about 430 MB a thread with its
  // blocks, so one thread here; its fastest level fits every thread. Storing
  // takes one.
  EXPECT_EQ(1, CompressionThreads(sevenZip, -1, 15, bound));
  EXPECT_EQ(15, CompressionThreads(sevenZip, 1, 15, bound));
  EXPECT_EQ(1, CompressionThreads(sevenZip, 0, 15, bound));
}

TEST(CompressionThreadsTest, FormatsWithoutThreadsGetOne) {
  for (const char *name : {"a.tar", "a.tar.bz2"}) {
    EXPECT_EQ(1, CompressionThreads(*WriteFormatFor(name), -1, 15, 512 * kMegabyte)) << name;
    EXPECT_EQ(0u, CompressionMemory(*WriteFormatFor(name), -1, 4)) << name;
  }
}

// What a single-threaded reader makes of the stream: the bytes of its first
// member, and whether anything followed that member.
bool InflateOneMember(const std::string &gzip, std::string *out, bool *moreAfter) {
  z_stream stream = {};
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  std::vector<char> buffer(1 << 16);
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out->append(buffer.data(), buffer.size() - stream.avail_out);
  }
  *moreAfter = stream.avail_in != 0;
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

size_t OneThreadGzipSize(const std::string &input, int level) {
  z_stream stream = {};
  deflateInit2(&stream, level, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, input.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  return out.size() - stream.avail_out;
}

std::string Repeating(size_t size) {
  std::string text;
  while (text.size() < size)
    text += "int main() { return " + std::to_string(text.size() % 97) + "; }\n";
  return text.substr(0, size);
}

// One standard member, whatever the threads, the level and how the input
// comes in; within 1% of zlib's own size, give or take what each 256 KB
// block costs (a sync flush and a fresh code table, tens of bytes).
TEST(ParallelGzipTest, MakesOneMemberThatZlibReadsBack) {
  const struct {
    const char *what;
    std::string input;
    int threads;
    int level;
    size_t chunk;
  } cases[] = {
      {"empty", "", 4, -1, 1},
      {"less than a block", MixedBytes(1000, 1), 3, -1, 7},
      {"many blocks, odd chunks", MixedBytes(5 * 1024 * 1024 + 17, 2), 8, -1, 10240},
      {"repeating text across blocks", Repeating(3 * 1024 * 1024), 4, 9, 65536},
      {"stored", MixedBytes(1024 * 1024, 3), 2, 0, 4096},
      {"fastest, one big write", MixedBytes(2 * 1024 * 1024, 4), 15, 1, 2 * 1024 * 1024},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string gzip;
    {
      ParallelGzip compressor(c.level, c.threads, [&](const void *data, size_t size) {
        gzip.append(static_cast<const char *>(data), size);
      });
      for (size_t at = 0; at < c.input.size(); at += c.chunk)
        compressor.Write(c.input.data() + at, std::min(c.chunk, c.input.size() - at));
      ASSERT_TRUE(compressor.Finish());
    }
    std::string out;
    bool moreAfter = true;
    ASSERT_TRUE(InflateOneMember(gzip, &out, &moreAfter));
    EXPECT_FALSE(moreAfter);
    EXPECT_TRUE(out == c.input);
    if (c.input.size() > 100000) {
      size_t alone = OneThreadGzipSize(c.input, c.level);
      size_t blocks = c.input.size() / (256 * 1024) + 1;
      EXPECT_LE(gzip.size(), alone + alone / 100 + 64 * blocks);
    }
  }
}

// A compressor dropped half-way (a failed update) stops its threads and
// writes nothing more: no trailer, no late block.
TEST(ParallelGzipTest, DroppedHalfWayStopsCleanly) {
  size_t written = 0;
  size_t beforeDrop = 0;
  {
    ParallelGzip compressor(-1, 4, [&](const void *, size_t size) { written += size; });
    std::string input = MixedBytes(3 * 1024 * 1024, 5);
    compressor.Write(input.data(), input.size());
    beforeDrop = written;
  }
  EXPECT_EQ(beforeDrop, written);
}

// What liblzma's raw LZMA2 decoder makes of stream with a dictionary of
// dictionarySize; false when it finds no end or anything after it.
bool DecodeLzma2(const std::string &stream, uint32_t dictionarySize, std::string *out) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 1);
  options.dict_size = dictionarySize;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream decoder = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&decoder, filters) != LZMA_OK) return false;
  decoder.next_in = reinterpret_cast<const uint8_t *>(stream.data());
  decoder.avail_in = stream.size();
  std::vector<uint8_t> buffer(1 << 16);
  lzma_ret status = LZMA_OK;
  while (status == LZMA_OK) {
    decoder.next_out = buffer.data();
    decoder.avail_out = buffer.size();
    status = lzma_code(&decoder, LZMA_FINISH);
    out->append(reinterpret_cast<char *>(buffer.data()), buffer.size() - decoder.avail_out);
  }
  bool whole = status == LZMA_STREAM_END && decoder.avail_in == 0;
  lzma_end(&decoder);
  return whole;
}

// One LZMA2 stream whatever the threads: blocks (1 MB at level 1) joined
// with their end markers dropped read back as one stream, as does one
// thread's; a short input shrinks the dictionary to its size.
TEST(Lzma2BlocksTest, MakesOneStreamThatLiblzmaReadsBack) {
  const struct {
    const char *what;
    std::string input;
    int threads;
    size_t chunk;
  } cases[] = {
      {"one thread, many chunks", MixedBytes(3 * 1024 * 1024 + 5, 8), 1, 10000},
      {"blocks, odd chunks", MixedBytes(5 * 1024 * 1024 + 17, 9), 4, 70001},
      {"exactly two blocks", Repeating(2 * 1024 * 1024), 3, 1024 * 1024},
      {"less than a block", MixedBytes(1000, 10), 4, 7},
      {"one byte", "x", 2, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    lzma_options_lzma options;
    ASSERT_TRUE(Lzma2OptionsForLevel(1, &options));
    std::string stream;
    uint32_t dictionary = 0;
    {
      Lzma2Blocks compressor(options, c.threads, [&](const void *data, size_t size) {
        stream.append(static_cast<const char *>(data), size);
      });
      for (size_t at = 0; at < c.input.size(); at += c.chunk)
        compressor.Write(c.input.data() + at, std::min(c.chunk, c.input.size() - at));
      ASSERT_TRUE(compressor.Finish());
      dictionary = compressor.dictionarySize();
    }
    EXPECT_EQ(c.input.size() < (256u << 10) ? std::max<uint32_t>(4096, c.input.size()) : 256u << 10,
              dictionary);
    std::string out;
    ASSERT_TRUE(DecodeLzma2(stream, dictionary, &out));
    EXPECT_TRUE(out == c.input);
  }
}

}  // namespace
