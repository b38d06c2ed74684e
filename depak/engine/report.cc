/*
 * Writes report lines into the caller's buffer while they fit and counts the bytes of those that
 * do not. Line escapes control bytes before it measures, so an accepted line is stored whole.
 * Finish comes last: it makes room for a marker with the dropped byte count, then adds the
 * terminating NUL, for which the buffer needs one byte beyond capacity_.
 */
#include "depak/engine/report.h"

#include <string.h>

namespace {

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

std::string CutMarker(uint64_t droppedBytes) {
  return "... report cut: " + std::to_string(droppedBytes) + " more bytes\n";
}

}  // namespace

std::string EntryCount(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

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

// A null buffer gets capacity 0, so even an empty line, one byte with its newline, is dropped
// before anything is written.
Report::Report(char *buffer, size_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {
  if (buffer_) buffer_[0] = '\0';
}

void Report::Line(const std::string &unchecked) {
  std::string text = OneLine(unchecked);
  size_t length = text.size() + 1;
  // Once a line is dropped every later one is too, so the report never has gaps.
  if (droppedBytes_ > 0 || used_ + length > capacity_) {
    droppedBytes_ += length;
    return;
  }
  memcpy(buffer_ + used_, text.data(), text.size());
  buffer_[used_ + text.size()] = '\n';
  used_ += length;
}

void Report::Line(const char *what, const std::string &name, const std::string &detail) {
  std::string text = std::string(what) + ": " + EscapedName(name);
  if (!detail.empty()) text += " (" + EscapedName(detail) + ")";
  Line(text);
}

// Needs used_ above 0. With "ab\ncd\n" in the buffer, used_ goes from 6 to 3 and the dropped count
// grows by 3.
void Report::DropLastLine() {
  size_t start = used_ - 1;  // the last line's own newline
  while (start > 0 && buffer_[start - 1] != '\n') --start;
  droppedBytes_ += used_ - start;
  used_ = start;
}

void Report::Finish() {
  if (!buffer_) return;
  if (droppedBytes_ > 0) {
    std::string marker = CutMarker(droppedBytes_);
    while (used_ > 0 && used_ + marker.size() > capacity_) {
      DropLastLine();
      // The count has grown and may have gained a digit, so the marker is measured again.
      marker = CutMarker(droppedBytes_);
    }
    size_t room = capacity_ - used_;
    // Even with no lines left the marker can be longer than the buffer; then only its beginning is
    // written.
    size_t length = marker.size() < room ? marker.size() : room;
    memcpy(buffer_ + used_, marker.data(), length);
    used_ += length;
  }
  buffer_[used_] = '\0';
}
