/*
 * Checks that WalkedItems gives back what it was handed, in order, and what it does once its byte
 * bound is passed. Both tests feed it through KeepAll from the same kWalk table, then look at
 * whole() and items(), so the table's order and text lengths matter to both.
 */
#include "depak/engine/adding/walked_items.h"

#include <gtest/gtest.h>

#include "depak/engine/adding/disk_tree.h"

namespace {

struct Walked {
  std::string diskPath;
  std::string entryName;
  FileKind kind;
};

void KeepAll(WalkedItems *kept, const std::vector<Walked> &walk) {
  for (const Walked &w : walk) {
    FileStatus info;
    info.kind = w.kind;
    // The path's length stands in as the size, which gives the four items of kWalk different
    // sizes: 4, 10, 47 and 9.
    info.size = w.diskPath.size();
    kept->Keep(DiskItem{w.diskPath, w.entryName, info});
  }
}

// The last item's two names differ, so a mix-up of diskPath and entryName would show.
const std::vector<Walked> kWalk = {
    {"tree", "tree", FileKind::kFolder},
    {"tree/b.txt", "tree/b.txt", FileKind::kRegular},
    {"tree/a-long-name-past-the-short-string-room.txt",
     "tree/a-long-name-past-the-short-string-room.txt", FileKind::kLink},
    {"/abs/fifo", "abs/fifo", FileKind::kOther},
};

TEST(WalkedItemsTest, KeepsWhatTheWalkSawInItsOrder) {
  WalkedItems kept(1 << 20);
  KeepAll(&kept, kWalk);
  ASSERT_TRUE(kept.whole());
  ASSERT_EQ(kWalk.size(), kept.items().size());
  for (size_t i = 0; i < kWalk.size(); ++i) {
    const WalkedItem &item = kept.items()[i];
    EXPECT_EQ(kWalk[i].diskPath, item.diskPath);
    EXPECT_EQ(kWalk[i].entryName, item.entryName);
    EXPECT_EQ(kWalk[i].kind, item.info.kind);
    EXPECT_EQ(kWalk[i].diskPath.size(), item.info.size);
  }
}

TEST(WalkedItemsTest, PastItsBoundItKeepsNothingMore) {
  // Room for the first two items only: the third gives the whole list up.
  uint64_t two = 2 * sizeof(WalkedItem) + 2 * (4 + 10);
  // Each text counts twice, as diskPath and as entryName: 2 * (4 + 10) = 28 bytes besides the two
  // items.
  WalkedItems kept(two);
  KeepAll(&kept, {kWalk[0], kWalk[1]});
  EXPECT_TRUE(kept.whole());
  EXPECT_EQ(2u, kept.items().size());
  KeepAll(&kept, {kWalk[2]});
  EXPECT_FALSE(kept.whole());
  EXPECT_TRUE(kept.items().empty());
  // A further item does not restart the list: it stays empty and not whole.
  KeepAll(&kept, {kWalk[3]});
  EXPECT_FALSE(kept.whole());
  EXPECT_TRUE(kept.items().empty());
}

}  // namespace
