// The text report that a run leaves in the caller's buffer. Lines are written
// straight into that buffer, so the report costs no memory of its own; what
// does not fit is counted and announced by one marker line at the end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// "1 entry", "2 entries".
std::string EntryCount(uint64_t count);

class Report {
 public:
  // buffer holds capacity bytes plus the terminating NUL; a null buffer
  // drops every line (for runs whose caller wants no text).
  Report(char *buffer, size_t capacity);

  void Line(const std::string &text);
  // "what: name", or "what: name (detail)" when a detail is given.
  void Line(const char *what, const std::string &name, const std::string &detail = "");

  // Places the cut marker when lines were dropped and terminates the text.
  void Finish();

 private:
  void DropLastLine();

  char *buffer_;
  size_t capacity_;
  size_t used_ = 0;
  uint64_t droppedBytes_ = 0;
};
