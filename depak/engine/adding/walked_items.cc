/*
 * Copies walked items until their estimated size passes the bound, then drops them all for good.
 */
#include "depak/engine/adding/walked_items.h"

#include "depak/engine/adding/disk_tree.h"

void WalkedItems::Keep(const DiskItem &item) {
  if (!whole_) return;
  bytes_ += sizeof(WalkedItem) + item.diskPath.size() + item.entryName.size();
  if (bytes_ > mostBytes_) {
    whole_ = false;
    // Swapping releases the storage, which clear() would keep.
    std::vector<WalkedItem>().swap(items_);
    return;
  }
  items_.push_back(WalkedItem{item.diskPath, item.entryName, item.info});
}
