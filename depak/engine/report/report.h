// The text report of a run, streamed or left in the caller's buffer. A
// streamed report hands each line on as it is made, whole, and holds
// nothing. In a buffer, lines are written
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

#include "depak/engine/engine_api.h"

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
  // A report whose every line goes to sink as it is made; it has no bound.
  static Report Streamed(DepakReportProc sink, void *sinkContext);

  // Quiet (-q): entry lines are left out; problems and summaries stay.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  size_t capacity() const { return capacity_; }

  // text is the engine's own; any byte below 0x20 or 0x7F that a name put
  // there without escaping still shows as "\xNN", so a line stays one line.
  void Line(const std::string &text);
  // A problem: "what: name", or "what: name (detail)" when a detail is given;
  // name and detail are escaped.
  void Line(const char *what, const std::string &name, const std::string &detail = "");
  // One record of tab-separated fields, each escaped (so a field never holds a tab).
  void Fields(const std::vector<std::string> &fields);
  // What was done to one entry, "what: name", the name escaped.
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
  std::vector<const HeldLine *> ChooseHeld() const;
  size_t CutSize(const std::vector<const HeldLine *> &kept) const;
  void Append(const std::string &text);
  void AppendMarker(uint64_t from, uint64_t to);

  DepakReportProc sink_ = nullptr;
  void *sinkContext_ = nullptr;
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
