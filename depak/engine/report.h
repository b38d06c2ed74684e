// The text report that a run leaves in the caller's buffer. Lines are written
// straight into that buffer while they fit. A report that does not fit is cut
// from the middle: it keeps its first lines, its first problem and its last
// lines (where the summary is), and a marker line stands for each run of
// lines left out. Beyond the buffer, only the lines that may still be shown
// are held, at most about the buffer's size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// "1 entry", "2 entries".
std::string EntryCount(uint64_t count);

// name with the bytes that would break a line or a field made visible:
// \n, \r, \t, \\ and \xNN for the other bytes below 0x20 and 0x7F.
std::string EscapedName(const std::string &name);

class Report {
 public:
  // buffer holds capacity bytes plus the terminating NUL; a null buffer
  // drops every line (for runs whose caller wants no text).
  Report(char *buffer, size_t capacity);

  // Quiet (-q): entry lines are left out; problems and summaries stay.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  size_t capacity() const { return capacity_; }

  void Line(const std::string &text);
  // A problem: "what: name", or "what: name (detail)" when a detail is given.
  void Line(const char *what, const std::string &name, const std::string &detail = "");
  // What was done to one entry, "what: name".
  void Entry(const char *what, const std::string &name);
  // Counts lines that the caller made but did not keep, as if left out here.
  void LeftOut(uint64_t lines);

  // Cuts the report to the buffer if needed and terminates the text.
  void Finish();

 private:
  struct HeldLine {
    uint64_t number;
    std::string text;
  };
  void Add(const std::string &text, bool problem);
  void DropLastHeadLine();
  size_t CutSize(const std::vector<const HeldLine *> &kept) const;
  void Append(const std::string &text);
  void AppendMarker(uint64_t from, uint64_t to);

  char *buffer_;
  size_t capacity_;
  size_t used_ = 0;
  bool quiet_ = false;
  uint64_t lines_ = 0;      // lines made so far; the next one's number
  uint64_t headLines_ = 0;  // lines 0 .. headLines_ - 1 are in the buffer
  bool cut_ = false;        // a line did not fit: everything later is held
  bool problemInHead_ = false;
  std::optional<HeldLine> firstProblem_;  // when no problem made it into the buffer
  std::deque<HeldLine> tail_;
  size_t tailBytes_ = 0;
};
