/*
 * Makes one of three allocations fail and checks the message, the sizes requested and the blocks
 * given back.
 */
#include "common/checked_alloc.h"

#include <gtest/gtest.h>

#include "common/messages.h"
#include "tests/support/recording_platform.h"

namespace {

TEST(CheckedAllocTest, AFailedRequestShowsTheOutOfMemoryBoxOnceAndGivesNull) {
  ResetRecordingPlatform();
  // Requests are counted from 1, so only the 16-byte one fails and the third shows that allocation
  // goes on working afterwards.
  g_recording.failRequest = 2;
  void *first = CheckedAlloc(65530);
  void *second = CheckedAlloc(16);
  void *third = CheckedAlloc(65535);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  ASSERT_EQ(g_recording.messages.size(), 1u);
  EXPECT_EQ(g_recording.messages[0].text, kOutOfMemoryText);
  EXPECT_EQ(g_recording.messages[0].title, "OVAK Error");
  // The stop icon is 0x10 and task modality 0x2000; the OK button adds 0.
  EXPECT_EQ(g_recording.messages[0].style, 0x2010);
  EXPECT_EQ(g_recording.requestedSizes, (std::vector<uint16_t>{65530, 16, 65535}));
  FreeBlock(first);
  FreeBlock(second);
  FreeBlock(third);
  EXPECT_EQ(g_recording.freed.size(), 2u) << "a null block is not handed to the heap";
  EXPECT_EQ(g_recording.liveBlocks, 0);
}

}  // namespace
