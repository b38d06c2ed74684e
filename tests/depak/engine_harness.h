// Calls the engine inside the test process, for what only a direct call can
// show: a small report buffer, the progress callback, the options.
#pragma once

#include <stdint.h>

#include <string>

#include "depak/engine/engine_api.h"

struct EngineReply {
  int16_t result;
  std::string report;
};

// Runs commandLine with folder as the current folder for the call. The
// output buffer is guarded: a byte written past outputSize + 1 fails the test.
EngineReply RunEngine(const std::string &folder, const std::string &commandLine,
                      const DepakEngineOptions *options = nullptr, uint16_t outputSize = 65529);

// Calls the engine's DepakEngineRequestStop.
void RequestEngineStopByEntry();

// Makes folder/many with the 40 files many/file-100.txt to many/file-139.txt
// ("some text\n" each) and packs it into folder/many.zip; false on a failure.
bool MakeManyFilesZip(const std::string &folder);
