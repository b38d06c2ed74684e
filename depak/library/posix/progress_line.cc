/*
 * Builds the text of the progress line from counters, elapsed time and a file name; drawing it is
 * left to the caller. MakeParts writes each part that has something to say, then
 * FormatProgressLine picks parts by rank while they fit, gives the remaining columns to the end of
 * the name and joins the chosen parts in display order. Room is counted in terminal columns, which
 * differ from bytes once a name leaves ASCII.
 */
#include "depak/library/posix/progress_line.h"

#include <stdio.h>
#include <string.h>

namespace {

const int kGaugeCells = 10;
const int kShortestName = 12;  // a name cut shorter than this is left out
const int kMostColumns = 512;  // wider terminals get a line this wide
const size_t kPartSize = 64;

int Percent(uint64_t done, uint64_t total) {
  // Also catches a total of 0, which must not reach the division, and a counter that has run past
  // its total.
  if (done >= total) return 100;
  // Computed in double because 100 * done could overflow 64 bits. The cast truncates, so 999 of
  // 1000 shows 99.
  return static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total));
}

// The unit that shows value with at most three digits before the point.
void PickUnit(double value, double *scale, const char **unit) {
  static const char *const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  size_t index = 0;
  *scale = 1;
  // 1500000 passes through the scales 1, 1000 and 1000000 and ends as 1.5 with "MB". The index
  // test stops at the last unit, however large the value.
  while (value / *scale >= 1000 && index + 1 < sizeof kUnits / sizeof kUnits[0]) {
    *scale *= 1000;
    ++index;
  }
  *unit = kUnits[index];
}

void ScaledNumber(char *text, size_t size, double value, double scale) {
  snprintf(text, size, scale == 1 ? "%.0f" : "%.1f", value / scale);
}

void BytesPart(const ProgressState &state, char *text, size_t size) {
  double done = static_cast<double>(state.bytesDone);
  double total = static_cast<double>(state.bytesTotal);
  double scale;
  const char *unit;
  // Both numbers share the unit of the total, so it does not change as the work advances: 300000
  // of 2000000 bytes reads "0.3/2.0 MB".
  PickUnit(state.bytesTotal > 0 ? total : done, &scale, &unit);
  char doneText[24], totalText[24];
  ScaledNumber(doneText, sizeof doneText, done, scale);
  if (state.bytesTotal == 0) {
    snprintf(text, size, "%s %s", doneText, unit);
    return;
  }
  ScaledNumber(totalText, sizeof totalText, total, scale);
  snprintf(text, size, "%s/%s %s", doneText, totalText, unit);
}

// 65 seconds give "1:05" and 3725 give "1:02:05"; the hours appear only from 3600 on.
void TimePart(char *text, size_t size, const char *label, int64_t seconds) {
  long long s = seconds;
  if (s >= 3600)
    snprintf(text, size, "%s%lld:%02lld:%02lld", label, s / 3600, s / 60 % 60, s % 60);
  else
    snprintf(text, size, "%s%lld:%02lld", label, s / 60, s % 60);
}

// The continuation bytes that a UTF-8 lead byte calls for, or -1 for a byte that cannot start a
// character: 0x80 to 0xBF are continuations, 0xC0 and 0xC1 would start overlong forms, and bytes
// from 0xF5 up lie beyond Unicode.
int FollowerCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// One character of name at *at: its bytes in out (or "?"), its columns as
// returned. A character outside ASCII counts two columns, the most it can take.
int NextCharacter(const unsigned char *name, size_t *at, char *out, size_t *outLength) {
  unsigned char lead = name[*at];
  if (lead >= 0x20 && lead < 0x7F) {
    out[0] = static_cast<char>(lead);
    *outLength = 1;
    ++*at;
    return 1;
  }
  // ASCII control bytes get -1 and end up as "?", so a newline or an escape byte in a name does
  // not reach the terminal.
  int followers = lead >= 0x80 ? FollowerCount(lead) : -1;
  bool valid = followers > 0;
  // Stops at the first byte that is no continuation. The terminator is such a byte, so a name that
  // ends inside a character is not read past its end.
  for (int i = 1; valid && i <= followers; ++i) valid = (name[*at + i] & 0xC0) == 0x80;
  if (!valid) {
    out[0] = '?';
    *outLength = 1;
    // Skips just the bad byte, so a valid character right after it is still recognised.
    ++*at;
    return 1;
  }
  memcpy(out, name + *at, static_cast<size_t>(followers + 1));
  *outLength = static_cast<size_t>(followers + 1);
  *at += static_cast<size_t>(followers + 1);
  return 2;
}

// Wide enough for kMostColumns columns of two-byte characters.
struct ShownName {
  // A character of up to four bytes outside ASCII counts two columns and the others take one byte
  // for one column, so two bytes a column are enough.
  char text[2 * kMostColumns + 8];
  int columns;
};

// The end of name that fits in columns, "..." in front when it was cut.
void FitName(const char *name, int columns, ShownName *shown) {
  shown->text[0] = '\0';
  shown->columns = 0;
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(name);
  size_t length = strlen(name);
  char piece[4];
  size_t pieceLength;
  int total = 0;
  // This first pass only measures; the pieces are thrown away.
  for (size_t at = 0; at < length;) total += NextCharacter(bytes, &at, piece, &pieceLength);
  bool cut = total > columns;
  int room = cut ? columns - 3 : columns;
  // No room even for one character after the dots: the name stays empty with 0 columns, and
  // FormatProgressLine leaves it out.
  if (room <= 0) return;
  size_t at = 0;
  // Whole characters are dropped from the front until the rest fits. A 20-column ASCII name in 15
  // columns has room for 12, so it loses 8 and shows "..." and its last 12 characters.
  int left = total;
  while (left > room) left -= NextCharacter(bytes, &at, piece, &pieceLength);
  size_t out = 0;
  if (cut) {
    memcpy(shown->text, "...", 3);
    out = 3;
  }
  while (at < length) {
    NextCharacter(bytes, &at, shown->text + out, &pieceLength);
    out += pieceLength;
  }
  shown->text[out] = '\0';
  shown->columns = left + (cut ? 3 : 0);
}

// The parts in the order shown.
enum { kPercent, kGauge, kBytes, kRate, kElapsed, kRemaining, kFiles, kName, kPartCount };

struct Parts {
  char text[kPartCount][kPartSize];
  bool wanted[kPartCount];
};

// Every part that the state has something to say for, the name aside.
void MakeParts(const ProgressState &state, Parts *parts) {
  // Clears every wanted flag, so a part not set below stays out of the line.
  memset(parts, 0, sizeof *parts);
  bool known = state.bytesTotal > 0 || state.entriesTotal > 0;
  if (known) {
    int percent = state.bytesTotal > 0 ? Percent(state.bytesDone, state.bytesTotal)
                                       : Percent(state.entriesDone, state.entriesTotal);
    snprintf(parts->text[kPercent], kPartSize, "%3d%%", percent);
    // 47 percent fills 4 of 10 cells: "[####......]". The precisions cut pieces from two
    // ten-character strings, so more cells would need longer strings.
    int filled = percent * kGaugeCells / 100;
    snprintf(parts->text[kGauge], kPartSize, "[%.*s%.*s]", filled, "##########",
             kGaugeCells - filled, "..........");
    parts->wanted[kPercent] = parts->wanted[kGauge] = true;
  }
  BytesPart(state, parts->text[kBytes], kPartSize);
  parts->wanted[kBytes] = true;
  // Waiting for a full second and a first byte also keeps rate above 0, which the division for the
  // remaining time relies on.
  bool timed = state.elapsedMs >= 1000 && state.bytesDone > 0;
  double rate =
      timed ? static_cast<double>(state.bytesDone) * 1000.0 / static_cast<double>(state.elapsedMs)
            : 0;
  if (timed) {
    double scale;
    const char *unit;
    PickUnit(rate, &scale, &unit);
    char number[32];
    ScaledNumber(number, sizeof number, rate, scale);
    snprintf(parts->text[kRate], kPartSize, "%s %s/s", number, unit);
    parts->wanted[kRate] = true;
  }
  TimePart(parts->text[kElapsed], kPartSize, "", state.elapsedMs / 1000);
  parts->wanted[kElapsed] = true;
  // Also keeps the unsigned subtraction from wrapping when the total is unknown or already passed.
  if (timed && state.bytesTotal > state.bytesDone) {
    double left = static_cast<double>(state.bytesTotal - state.bytesDone) / rate;
    TimePart(parts->text[kRemaining], kPartSize, "ETA ", static_cast<int64_t>(left + 0.5));
    parts->wanted[kRemaining] = true;
  }
  unsigned long long done = state.entriesDone, total = state.entriesTotal;
  if (total > 0)
    snprintf(parts->text[kFiles], kPartSize, "%llu/%llu files", done, total);
  else
    snprintf(parts->text[kFiles], kPartSize, "%llu files", done);
  parts->wanted[kFiles] = true;
}

}  // namespace

void FormatProgressLine(const ProgressState &state, int width, char *line, size_t lineSize) {
  if (lineSize == 0) return;
  // One column stays free, since text in the last column can make a terminal wrap, and a carriage
  // return would then no longer reach the start of the bar.
  int room = (width > kMostColumns ? kMostColumns : width) - 1;
  Parts parts;
  MakeParts(state, &parts);

  // The fixed parts by rank; the name takes what is left, but the gauge and
  // the files count give way to at least a short name.
  static const int kRank[] = {kPercent, kBytes, kElapsed, kRemaining, kRate, kGauge, kFiles};
  bool hasName = state.name && state.name[0];
  bool shown[kPartCount] = {};
  int used = 0;
  for (int part : kRank) {
    if (!parts.wanted[part]) continue;
    int length = static_cast<int>(strlen(parts.text[part])) + (used > 0 ? 1 : 0);
    bool yields = part == kGauge || part == kFiles;
    // With a name to show, the gauge and the files count must leave 13 columns: 12 for a short
    // name and one for its space.
    int reserve = yields && hasName ? kShortestName + 1 : 0;
    // Skips only this part; a shorter one of lower rank may still fit.
    if (used + length + reserve > room) continue;
    shown[part] = true;
    used += length;
  }
  ShownName name;
  name.columns = 0;
  if (hasName && room - used - 1 >= kShortestName) {
    FitName(state.name, room - used - (used > 0 ? 1 : 0), &name);
    shown[kName] = name.columns > 0;
  }

  size_t at = 0;
  line[0] = '\0';
  for (int part = 0; part < kPartCount; ++part) {
    if (!shown[part]) continue;
    const char *text = part == kName ? name.text : parts.text[part];
    int length = snprintf(line + at, lineSize - at, "%s%s", at > 0 ? " " : "", text);
    if (length < 0) break;
    // snprintf returns the full length even when it cut the text, so at can pass the end of line
    // and is pulled back for the final terminator.
    at += static_cast<size_t>(length);
    if (at >= lineSize) {
      at = lineSize - 1;
      break;
    }
  }
  line[at] = '\0';
}
