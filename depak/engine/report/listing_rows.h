// The rows of a people's listing, held until the end so that the size column
// can be as wide as the largest size. Only rows that the report can still
// show are held: the first and the last ones, up to about the report's
// capacity each; the rows between are counted.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

class Report;

struct ListingRow {
  char type;  // as in the machine listing: f, d, l, h, ...
  bool sizeKnown;
  uint64_t size;
  std::string modified;  // local time with the zone, or "-"
  std::string name;      // ready to show: escaped, links with their targets
};

class ListingRows {
 public:
  explicit ListingRows(size_t bytesToHold) : bytesToHold_(bytesToHold) {}

  void Add(ListingRow row);
  // The header, the rows (a left-out count where rows were not held) and the
  // total line with extra after the total size.
  void Write(Report *report, uint64_t totalSize, const std::string &extra) const;

 private:
  static size_t BytesOf(const ListingRow &row) {
    return row.name.size() + row.modified.size() + 32;
  }

  size_t bytesToHold_;
  size_t sizeWidth_ = 4;  // "size"
  std::vector<ListingRow> head_;
  size_t headBytes_ = 0;
  std::deque<ListingRow> tail_;
  size_t tailBytes_ = 0;
  uint64_t notHeld_ = 0;
};
