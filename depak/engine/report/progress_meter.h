// Tells the caller's progress callback how far the work has come: after each
// entry, and whenever another megabyte has gone by, with the entry at work.
#pragma once

#include <stdint.h>

#include <string>

#include "depak/engine/engine_api.h"

class ProgressMeter {
 public:
  explicit ProgressMeter(const DepakEngineOptions &options);

  void SetTotals(uint64_t entries, uint64_t bytes);
  // The entry now at work, named in the calls until the next one starts.
  void StartEntry(const char *name) { name_ = name ? name : ""; }
  void BytesAt(uint64_t bytesDone);
  void EntryDone();

 private:
  void Tell();

  DepakProgressProc progress_;
  void *context_;
  uint64_t entriesDone_ = 0;
  uint64_t entriesTotal_ = 0;
  uint64_t bytesDone_ = 0;
  uint64_t bytesTotal_ = 0;
  uint64_t bytesTold_ = 0;
  std::string name_;
};
