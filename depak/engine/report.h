// The text report that a run leaves in the caller's buffer. Lines are written
// straight into that buffer, so the report costs no memory of its own; what
// does not fit is counted and announced by one marker line at the end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// "1 entry", "2 entries".
std::string EntryCount(uint64_t count);

// name as a report shows it, on one line whatever it holds: a backslash is
// "\\", tab, line feed and carriage return are "\t", "\n", "\r", and every
// other byte below 0x20 and 0x7F is "\xNN". Other bytes stay as they are.
std::string EscapedName(const std::string &name);

class Report {
 public:
  // buffer holds capacity bytes plus the terminating NUL; a null buffer
  // drops every line (for runs whose caller wants no text).
  Report(char *buffer, size_t capacity);

  // text is the engine's own; any byte below 0x20 or 0x7F that a name put
  // there without escaping still shows as "\xNN", so a line stays one line.
  void Line(const std::string &text);
  // "what: name", or "what: name (detail)" when a detail is given; name and
  // detail are escaped.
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
