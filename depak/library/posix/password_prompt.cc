// The password asked for on the controlling terminal (/dev/tty), whatever
// the standard streams are, with echo off while it is typed.
#include "depak/library/password_prompt.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Say(int fd, const char *text) {
  ssize_t ignored = write(fd, text, strlen(text));
  (void)ignored;
}

// One line typed at the terminal, without its line end; false when it
// cannot be read or is longer than size - 1 bytes (the rest of it is read
// away so that it reaches nobody else).
bool ReadSecretLine(int tty, const char *prompt, char *line, size_t size, bool *tooLong) {
  struct termios saved;
  if (tcgetattr(tty, &saved) != 0) return false;
  struct termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows, so that nothing typed after it is echoed.
  if (tcsetattr(tty, TCSAFLUSH, &quiet) != 0) return false;
  Say(tty, prompt);
  size_t used = 0;
  bool ended = false;
  *tooLong = false;
  while (!ended) {
    char byte;
    ssize_t got = read(tty, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (byte == '\n') {
      ended = true;
    } else if (used + 1 < size) {
      line[used++] = byte;
    } else {
      *tooLong = true;
    }
  }
  tcsetattr(tty, TCSADRAIN, &saved);
  Say(tty, "\n");
  if (used > 0 && line[used - 1] == '\r') --used;
  line[used] = '\0';
  return ended && !*tooLong;
}

}  // namespace

void WipeSecret(void *data, size_t size) { explicit_bzero(data, size); }

PasswordAnswer AskForPassword(const WorkModes *, bool confirm, bool, char *password, size_t size) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return PasswordAnswer::kNobody;
  bool tooLong = false;
  PasswordAnswer answer = PasswordAnswer::kTyped;
  if (!isatty(tty) || !ReadSecretLine(tty, "password: ", password, size, &tooLong)) {
    answer = tooLong ? PasswordAnswer::kTooLong : PasswordAnswer::kNobody;
  } else if (confirm) {
    char again[1025];
    size_t room = size < sizeof again ? size : sizeof again;
    if (!ReadSecretLine(tty, "password again: ", again, room, &tooLong))
      answer = tooLong ? PasswordAnswer::kTooLong : PasswordAnswer::kNobody;
    else if (strcmp(again, password) != 0)
      answer = PasswordAnswer::kDiffered;
    WipeSecret(again, sizeof again);
  }
  close(tty);
  if (answer != PasswordAnswer::kTyped) WipeSecret(password, size);
  return answer;
}
