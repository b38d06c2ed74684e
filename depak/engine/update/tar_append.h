// a on an uncompressed tar whose names are all new: the new entries go where
// the old archive ends, in place of a rewritten copy. The writer's first 1024
// bytes (the start of the first new header) are held back while the rest is
// written after the old end marker and flushed; the commit is one write of
// those bytes over the marker. Until then every reader sees the old archive,
// and a process killed at any moment leaves either the old archive (with
// unused bytes after its end) or the new one (PutHeldBytes tells the one
// exception). A failure before the commit puts back the bytes after the
// marker and the old size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/update/tar_end.h"

class TarAppend {
 public:
  TarAppend() = default;
  ~TarAppend();  // restores the old end unless the commit was made
  TarAppend(const TarAppend &) = delete;
  TarAppend &operator=(const TarAppend &) = delete;

  // Opens the archive at path, which must still be the file old, for
  // writing and finds its end. False, with nothing changed, when it cannot be
  // written in place, is in doubt (tar_end.h) or holds a name for which isNew
  // says false: it is then rewritten as any other archive.
  bool Open(const std::string &path, const FileStatus &old,
            const std::function<bool(const std::string &name)> &isNew);
  bool IsOpen() const { return fd_.get() >= 0; }

  // The writer's output, in order: 0 or an errno value.
  int Write(const void *data, size_t size);

  // Flushes the new entries, then puts the held bytes over the old end marker
  // and flushes again: 0, or an errno value (the old archive is then back).
  int Commit();

 private:
  static const size_t kHeld = 1024;
  bool NamesAreNew(const std::function<bool(const std::string &name)> &isNew);
  bool PutHeldBytes(int *error);
  void Restore();

  ScopedFd fd_;
  TarEnd end_;
  char held_[kHeld] = {};
  uint64_t written_ = 0;  // bytes of the writer's output so far
  bool settled_ = false;  // committed, or restored
};
