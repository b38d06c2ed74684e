/*
 * Forwards temporary-file notices to one process-wide callback, set for as long as a
 * ScopedTemporaryNotice lives; at other times they are dropped.
 */
#include "depak/engine/report/temporary_notice.h"

namespace {

DepakTemporaryProc g_temporary = nullptr;
void *g_temporaryContext = nullptr;

void Tell(const std::string &path, int created) {
  if (g_temporary) g_temporary(g_temporaryContext, path.c_str(), created);
}

}  // namespace

ScopedTemporaryNotice::ScopedTemporaryNotice(const DepakEngineOptions &options) {
  g_temporary = options.temporary;
  g_temporaryContext = options.temporaryContext;
}

// Clears the callback and does not restore an earlier one, so two of these objects must not
// overlap.
ScopedTemporaryNotice::~ScopedTemporaryNotice() {
  g_temporary = nullptr;
  g_temporaryContext = nullptr;
}

void TemporaryCreated(const std::string &path) { Tell(path, 1); }

void TemporaryEnded(const std::string &path) { Tell(path, 0); }

// The third value of created marks a folder, not a file.
void TemporaryFolder(const std::string &path) { Tell(path, 2); }

bool TemporariesWatched() { return g_temporary != nullptr; }
