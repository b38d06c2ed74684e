// Temporary files of the work (an archive being rewritten, a file being
// extracted) are announced to whoever runs the engine, so that a worker
// process that dies part-way still has its temporaries removed by the
// library that started it. Every piece of the engine that creates such a
// file calls TemporaryCreated right after creating it, and TemporaryEnded
// right after removing it or renaming it into place.
#pragma once

#include <string>

#include "depak/engine/engine_api.h"

// Passes the notices of one command to options' temporary callback.
class ScopedTemporaryNotice {
 public:
  explicit ScopedTemporaryNotice(const DepakEngineOptions &options);
  ~ScopedTemporaryNotice();
  ScopedTemporaryNotice(const ScopedTemporaryNotice &) = delete;
  ScopedTemporaryNotice &operator=(const ScopedTemporaryNotice &) = delete;
};

void TemporaryCreated(const std::string &path);
void TemporaryEnded(const std::string &path);
// A folder the command may write in, told before the archive is read: only
// temporaries under one of these are ever removed by the library. An empty
// path ends the list.
void TemporaryFolder(const std::string &path);

// True while someone listens, so that a path costly to make is made only then.
bool TemporariesWatched();
