#include "depak/library/password_switch.h"

#include <string.h>

namespace {

bool IsBlank(unsigned char byte) { return byte >= 0x01 && byte <= 0x20; }

// One word of the line: where its bytes are, and whether a quote was in it.
struct Word {
  char *start;
  char *end;
  bool quoted;
};

// The word at *at, or false at the line's end (or an open quote, which the
// engine refuses anyway).
bool NextWord(char **at, Word *word) {
  char *p = *at;
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0') return false;
  word->start = p;
  word->quoted = false;
  while (*p != '\0' && !IsBlank(static_cast<unsigned char>(*p))) {
    if (*p == '"' || *p == '\'') {
      char quote = *p++;
      while (*p != '\0' && *p != quote) ++p;
      if (*p == '\0') return false;
      word->quoted = true;
    }
    ++p;
  }
  word->end = p;
  *at = p;
  return true;
}

bool Is(const Word &word, const char *text) {
  size_t length = strlen(text);
  return !word.quoted && static_cast<size_t>(word.end - word.start) == length &&
         memcmp(word.start, text, length) == 0;
}

}  // namespace

PasswordWanted TakePasswordSwitch(char *line, char *password, size_t passwordSize, bool *confirm) {
  PasswordWanted wanted = PasswordWanted::kNone;
  char *at = line;
  Word word;
  if (!NextWord(&at, &word)) return wanted;
  char letter = word.end - word.start == 1 ? static_cast<char>(*word.start | 0x20) : '\0';
  *confirm = letter == 'a';
  // Only the commands that take a password ask for one; the engine refuses it for the others.
  bool mayAsk = letter != '\0' && strchr("axetl", letter);
  bool switchesEnded = false;
  while (NextWord(&at, &word)) {
    if (word.quoted || switchesEnded || *word.start != '-') continue;
    if (Is(word, "--")) {
      switchesEnded = true;
    } else if (Is(word, "-o") || Is(word, "-x") || Is(word, "-mt")) {
      // Their value may be the next word, which is then no switch.
      char *after = at;
      Word value;
      if (NextWord(&after, &value) && !(Is(word, "-mt") && value.quoted)) at = after;
    } else if (word.end - word.start >= 2 && word.start[1] == 'p') {
      size_t length = static_cast<size_t>(word.end - word.start) - 2;
      if (length == 0) {
        if (wanted == PasswordWanted::kNone && mayAsk) wanted = PasswordWanted::kAsk;
      } else if (word.start[2] != '@') {
        if (length >= passwordSize) return PasswordWanted::kTooLong;
        memcpy(password, word.start + 2, length);
        password[length] = '\0';
        memmove(word.start + 2, word.end, strlen(word.end) + 1);
        at = word.start + 2;
        wanted = PasswordWanted::kGiven;
      }
    }
  }
  return wanted;
}
