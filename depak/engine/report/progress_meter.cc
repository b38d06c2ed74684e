/*
 * Counts finished entries and bytes and passes them to an optional callback.
 */
#include "depak/engine/report/progress_meter.h"

#include "depak/engine/test_fault.h"

namespace {

const uint64_t kBytesBetweenCalls = 1024 * 1024;

}  // namespace

ProgressMeter::ProgressMeter(const DepakEngineOptions &options)
    : progress_(options.progress), context_(options.progressContext) {}

void ProgressMeter::SetTotals(uint64_t entries, uint64_t bytes) {
  entriesTotal_ = entries;
  bytesTotal_ = bytes;
}

// Takes the running total, not an increment. A jump of several megabytes makes one call.
void ProgressMeter::BytesAt(uint64_t bytesDone) {
  bytesDone_ = bytesDone;
  if (bytesDone_ >= bytesTold_ + kBytesBetweenCalls) Tell();
}

void ProgressMeter::EntryDone() {
  DEPAK_TEST_FAULT_POINT();
  ++entriesDone_;
  Tell();
}

void ProgressMeter::Tell() {
  // Every call restarts the interval: after an entry ends at byte 1500000, BytesAt next calls at
  // 2548576.
  bytesTold_ = bytesDone_;
  if (progress_)
    progress_(context_, entriesDone_, entriesTotal_, bytesDone_, bytesTotal_, name_.c_str());
}
