/*
 * Turns the three forms of the switch into one SecretText: a file's first line, the text itself,
 * or the password handed in. The forms meet at the last check, which refuses an empty password
 * whichever way it came. A file's bytes pass through a stack buffer that is wiped on each way out
 * once reading has begun.
 */
#include "depak/engine/commands/password_switch.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/report/report.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/scoped_fd.h"
#include "depak/result_codes.h"

namespace {

// The password and its line end, and one byte more to tell a longer line.
const size_t kReadMost = SecretText::kMost + 3;

int16_t CannotRead(const std::string &path, const char *why, Report *report) {
  report->Line("cannot read password file", path, why);
  return kDepakCannotReadInput;
}

// The first line of the file at path, at most SecretText::kMost bytes.
int16_t ReadPasswordFile(const std::string &path, SecretText *password, Report *report) {
  FileStatus info;
  ScopedFd fd(OpenInputFile(path, InputUse::kListFile, &info));
  if (fd.get() < 0) return CannotRead(path, strerror(errno), report);
  if (info.kind == FileKind::kFolder) return CannotRead(path, strerror(EISDIR), report);
  if (info.kind != FileKind::kRegular) return CannotRead(path, "not a regular file", report);
  char text[kReadMost];
  size_t used = 0;
  while (used < sizeof text) {
    ssize_t got = read(fd.get(), text + used, sizeof text - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      WipeMemory(text, sizeof text);
      return CannotRead(path, strerror(errno), report);
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  const char *end = static_cast<const char *>(memchr(text, '\n', used));
  size_t length = end ? static_cast<size_t>(end - text) : used;
  if (length > 0 && text[length - 1] == '\r') --length;
  // A full buffer without LF means the line is too long. With kMost + 1 bytes and no LF the buffer
  // is not full, and the refusal is left to Set.
  bool held = (end || used < sizeof text) && password->Set(text, length);
  WipeMemory(text, sizeof text);
  if (!held) return CannotRead(path, "its first line is longer than 1 KiB", report);
  return kDepakOk;
}

}  // namespace

int16_t ReadPasswordSwitch(const std::string &value, const char *given, SecretText *password,
                           Report *report) {
  int16_t result = kDepakOk;
  // The @ is looked for first, so a password that starts with @ cannot be written as -pTEXT.
  if (!value.empty() && value[0] == '@') {
    result = ReadPasswordFile(value.substr(1), password, report);
  } else if (!value.empty()) {
    if (!password->Set(value.data(), value.size())) {
      report->Line("password longer than 1 KiB");
      return kDepakBadCommandLine;
    }
  } else if (given && !password->Set(given, strlen(given))) {
    report->Line("password longer than 1 KiB");
    return kDepakBadCommandLine;
  }
  // For a bare -p with null given nothing was set, so password must come in empty for this to
  // catch it. A file fault is already reported and skips this.
  if (result == kDepakOk && password->empty()) {
    report->Line(given || !value.empty() ? "password is empty"
                                         : "password needed, and nobody could be asked for it");
    return kDepakPasswordNeeded;
  }
  return result;
}
