/*
 * Turns each message into one escaped line and either streams it to a sink or stores it for a
 * buffer. Add is where all lines meet: it numbers them, fills the buffer from the start and, after
 * the first line that does not fit, holds later ones in firstProblem_ and tail_. Finish must come
 * last for a buffer; it joins the head with chosen held lines, and the line numbers tell it how
 * many lines each marker stands for.
 */
#include "depak/engine/report/report.h"

#include <stdio.h>
#include <stdint.h>
#include <string.h>

namespace {

// The unsigned parameter matters: as a signed char, bytes from 0x80 up would be negative and count
// as control bytes.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendHex(unsigned char byte, std::string *text) {
  static const char kDigits[] = "0123456789ABCDEF";
  *text += "\\x";
  *text += kDigits[byte >> 4];
  *text += kDigits[byte & 0x0F];
}

// Control bytes only: what the engine's own text holds is never escaped twice.
std::string OneLine(const std::string &text) {
  std::string line;
  for (unsigned char byte : text) {
    if (IsControl(byte))
      AppendHex(byte, &line);
    else
      line += static_cast<char>(byte);
  }
  return line;
}

std::string Marker(uint64_t lines) {
  return "... " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " left out\n";
}

}  // namespace

std::string EntryCount(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// The backslash is doubled so that a name with a real line feed and one with a backslash followed
// by n look different.
std::string EscapedName(const std::string &name) {
  std::string escaped;
  for (unsigned char byte : name) {
    switch (byte) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        if (IsControl(byte))
          AppendHex(byte, &escaped);
        else
          escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

Report::Report(char *buffer, size_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {
  if (buffer_) buffer_[0] = '\0';
}

// The buffer stays null, so Finish does nothing here.
Report Report::Streamed(DepakReportProc sink, void *sinkContext) {
  Report report(nullptr, 0);
  report.sink_ = sink;
  report.sinkContext_ = sinkContext;
  // What it tells its users to hold at most (a listing's rows): as good as no bound.
  report.capacity_ = SIZE_MAX / 4;
  return report;
}

void Report::Line(const std::string &text) { Add(OneLine(text), false); }

void Report::Line(const char *what, const std::string &name, const std::string &detail) {
  std::string text = std::string(what) + ": " + EscapedName(name);
  if (!detail.empty()) text += " (" + EscapedName(detail) + ")";
  // OneLine catches control bytes in what; it leaves backslashes alone, so the escapes made above
  // are not doubled.
  Add(OneLine(text), true);
}

void Report::Fields(const std::vector<std::string> &fields) {
  std::string text;
  for (const std::string &field : fields) text += (text.empty() ? "" : "\t") + EscapedName(field);
  // Passed on without OneLine, which would turn the separating tabs into "\x09".
  Add(text, false);
}

void Report::Entry(const char *what, const std::string &name) {
  if (!quiet_) Add(OneLine(std::string(what) + ": " + EscapedName(name)), false);
}

void Report::LeftOut(uint64_t lines) {
  if (lines == 0) return;
  // Skipping these numbers makes the gap visible to the markers, and setting cut_ keeps later
  // lines out of the head, which must stay unbroken.
  lines_ += lines;
  cut_ = true;
}

void Report::Add(const std::string &text, bool problem) {
  uint64_t number = lines_++;
  // Has to return before the buffer code: a streamed report has a huge capacity_ but a null
  // buffer_.
  if (sink_) {
    std::string line = text + "\n";
    sink_(sinkContext_, line.data(), line.size(), problem ? 1 : 0);
    return;
  }
  size_t length = text.size() + 1;
  if (!cut_ && used_ + length <= capacity_) {
    memcpy(buffer_ + used_, text.data(), text.size());
    buffer_[used_ + text.size()] = '\n';
    used_ += length;
    ++headLines_;
    problemInHead_ = problemInHead_ || problem;
    return;
  }
  // From here on even a short line is held, since headLines_ describes one run of lines starting
  // at 0.
  cut_ = true;
  // Kept apart from tail_, so that newer lines cannot push it out.
  if (problem && !problemInHead_ && !firstProblem_) {
    firstProblem_ = HeldLine{number, text};
    return;
  }
  tail_.push_back(HeldLine{number, text});
  tailBytes_ += length;
  // A single line longer than capacity_ removes itself as well.
  while (tailBytes_ > capacity_ && !tail_.empty()) {
    tailBytes_ -= tail_.front().text.size() + 1;
    tail_.pop_front();
  }
}

// Needs at least one head line. Lowering headLines_ adds the dropped line to the marker that
// follows the head.
void Report::DropLastHeadLine() {
  size_t start = used_ - 1;  // the last line's own newline
  while (start > 0 && buffer_[start - 1] != '\n') --start;
  used_ = start;
  --headLines_;
}

// The size of the head, the kept lines and a marker for each gap.
size_t Report::CutSize(const std::vector<const HeldLine *> &kept) const {
  size_t size = used_;
  uint64_t next = headLines_;
  for (const HeldLine *line : kept) {
    if (line->number > next) size += Marker(line->number - next).size();
    size += line->text.size() + 1;
    next = line->number + 1;
  }
  if (next < lines_) size += Marker(lines_ - next).size();
  return size;
}

void Report::Append(const std::string &text) {
  // Cuts text at the end of the buffer, which matters when a marker alone is longer than
  // capacity_.
  size_t room = capacity_ - used_;
  size_t length = text.size() < room ? text.size() : room;
  memcpy(buffer_ + used_, text.data(), length);
  used_ += length;
}

void Report::AppendMarker(uint64_t from, uint64_t to) {
  if (to > from) Append(Marker(to - from));
}

// Of the held lines: the last one and the first problem, then the newest
// ones within half the buffer.
std::vector<const Report::HeldLine *> Report::ChooseHeld() const {
  std::vector<const HeldLine *> held;
  if (firstProblem_) held.push_back(&*firstProblem_);
  for (const HeldLine &line : tail_) held.push_back(&line);
  std::vector<bool> keep(held.size(), false);
  size_t keptBytes = 0;
  auto mark = [&](size_t i) {
    keep[i] = true;
    keptBytes += held[i]->text.size() + 1;
  };
  if (!held.empty()) mark(held.size() - 1);
  // With one held line the problem is already marked, and a second mark would count its bytes
  // twice.
  if (firstProblem_ && held.size() > 1) mark(0);
  for (size_t i = held.size(); i-- > 0;) {
    if (keep[i]) continue;
    // Stops at the first line that is too long instead of skipping it, so the newest lines stay
    // together. With capacity_ 100 and 45 bytes kept, a line of 5 bytes still fits and one of 6
    // ends the search.
    if (keptBytes + held[i]->text.size() + 1 > capacity_ / 2) break;
    mark(i);
  }
  std::vector<const HeldLine *> kept;
  for (size_t i = 0; i < held.size(); ++i)
    if (keep[i]) kept.push_back(held[i]);
  return kept;
}

void Report::Finish() {
  if (!buffer_) return;
  if (cut_) {
    // Head lines are given up first. The size is worked out again after each one, because a marker
    // may appear or gain a digit.
    std::vector<const HeldLine *> kept = ChooseHeld();
    while (CutSize(kept) > capacity_ && headLines_ > 0) DropLastHeadLine();
    // Still too long: give up the older kept lines, the last line last of all.
    while (CutSize(kept) > capacity_ && !kept.empty()) {
      size_t sacrifice = 0;
      // While more than two lines are kept, the one after the problem goes; at two, the problem
      // itself goes and the last line remains.
      if (kept.size() > 2 && firstProblem_ && kept[0] == &*firstProblem_) sacrifice = 1;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(sacrifice));
    }
    uint64_t next = headLines_;
    for (const HeldLine *line : kept) {
      AppendMarker(next, line->number);
      Append(line->text + "\n");
      next = line->number + 1;
    }
    AppendMarker(next, lines_);
  }
  buffer_[used_] = '\0';
}
