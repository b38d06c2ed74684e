// What a walk of the files to add saw, in its order, kept so that the files
// can be written without walking the tree again; given up, and its memory
// freed, once it would hold more than a bound.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "depak/engine/system/file_status.h"

struct DiskItem;

struct WalkedItem {
  std::string diskPath;
  std::string entryName;
  FileStatus info;
};

class WalkedItems {
 public:
  explicit WalkedItems(uint64_t mostBytes) : mostBytes_(mostBytes) {}

  void Keep(const DiskItem &item);
  // False once the bound was passed: the tree must be walked again.
  bool whole() const { return whole_; }
  const std::vector<WalkedItem> &items() const { return items_; }

 private:
  uint64_t mostBytes_;
  uint64_t bytes_ = 0;
  bool whole_ = true;
  std::vector<WalkedItem> items_;
};
