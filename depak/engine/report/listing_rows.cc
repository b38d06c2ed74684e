/*
 * Collects listing rows and prints them as an aligned table once all are known. Add keeps the
 * first rows in head_ and lets the later ones pass through tail_, which drops its oldest when over
 * the limit. Write then sends everything to the Report, the dropped rows as a bare count.
 */
#include "depak/engine/report/listing_rows.h"

#include <inttypes.h>
#include <stdio.h>

#include "depak/engine/report/report.h"

namespace {

// Wide enough for "2026-12-20 11:17 +0100".
const int kModifiedWidth = 22;

// Text already wider than the column comes back whole; without the size test the unsigned
// subtraction would wrap.
std::string Padded(const std::string &text, size_t width, bool right) {
  std::string padding(text.size() < width ? width - text.size() : 0, ' ');
  return right ? padding + text : text + padding;
}

std::string Number(uint64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

}  // namespace

void ListingRows::Add(ListingRow row) {
  // Measured before any row is dropped, so rows that are not held still widen the column.
  if (row.sizeKnown && Number(row.size).size() > sizeWidth_) sizeWidth_ = Number(row.size).size();
  size_t bytes = BytesOf(row);
  // Once tail_ has a row, even a small one goes there, which keeps the rows in order.
  if (tail_.empty() && headBytes_ + bytes <= bytesToHold_) {
    headBytes_ += bytes;
    head_.push_back(std::move(row));
    return;
  }
  tailBytes_ += bytes;
  tail_.push_back(std::move(row));
  while (tailBytes_ > bytesToHold_ && !tail_.empty()) {
    tailBytes_ -= BytesOf(tail_.front());
    tail_.pop_front();
    ++notHeld_;
  }
}

void ListingRows::Write(Report *report, uint64_t totalSize, const std::string &extra) const {
  // The total can be wider than each row: 6000 and 7000 need four digits, 13000 needs five.
  size_t sizeWidth = Number(totalSize).size() > sizeWidth_ ? Number(totalSize).size() : sizeWidth_;
  std::string sizeRule(sizeWidth, '-');
  std::string modifiedRule(kModifiedWidth, '-');
  std::string rule = "----  " + sizeRule + "  " + modifiedRule + "  ----";
  report->Line("type  " + Padded("size", sizeWidth, true) + "  " +
               Padded("modified", kModifiedWidth, false) + "  name");
  report->Line(rule);
  auto line = [&](const ListingRow &row) {
    report->Line(std::string(1, row.type) + "     " +
                 Padded(row.sizeKnown ? Number(row.size) : "-", sizeWidth, true) + "  " +
                 Padded(row.modified, kModifiedWidth, false) + "  " + row.name);
  };
  for (const ListingRow &row : head_) line(row);
  // Must stand between head_ and tail_, where the report counts the gap.
  report->LeftOut(notHeld_);
  for (const ListingRow &row : tail_) line(row);
  report->Line(rule);
  report->Line("      " + Padded(Number(totalSize), sizeWidth, true) + "  " +
               std::string(kModifiedWidth, ' ') + "  " + extra);
}
