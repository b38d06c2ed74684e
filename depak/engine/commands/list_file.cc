/*
 * Reads the file into memory whole and only then cuts it into names, so a failure leaves the
 * caller's names as they were. Refuse fills in the reason and returns false, which lets each check
 * end in a single return.
 */
#include "depak/engine/commands/list_file.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/input_file.h"

namespace {

const uint64_t kLargestListFile = 64 * 1024 * 1024;

bool Refuse(const char *reason, std::string *problem) {
  *problem = reason;
  return false;
}

// The whole file, read with the bound that its size at opening gave.
bool ReadWhole(int fd, const FileStatus &info, std::string *text, std::string *problem) {
  if (info.kind == FileKind::kFolder) return Refuse(strerror(EISDIR), problem);
  if (info.kind != FileKind::kRegular) return Refuse("not a regular file", problem);
  if (info.size > kLargestListFile) return Refuse("larger than 64 MiB", problem);
  // One byte more than announced shows a file that grew while read.
  text->resize(static_cast<size_t>(info.size) + 1);
  size_t used = 0;
  // read may give fewer bytes than asked for, so this goes on until end of file or a full buffer.
  while (used < text->size()) {
    ssize_t got = read(fd, &(*text)[used], text->size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Refuse(strerror(errno), problem);
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  // For a file of 10 bytes the buffer holds 11; an 11th byte read means the file grew.
  if (used > static_cast<size_t>(info.size)) return Refuse("changed while read", problem);
  text->resize(used);
  return true;
}

}  // namespace

bool ReadListFile(const std::string &path, std::vector<std::string> *names, std::string *problem) {
  FileStatus info;
  ScopedFd fd(OpenInputFile(path, InputUse::kListFile, &info));
  if (fd.get() < 0) return Refuse(strerror(errno), problem);
  std::string text;
  if (!ReadWhole(fd.get(), info, &text, problem)) return false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    // A file of "a\r\n\nb" gives a and b: the CR is cut, the empty line is skipped, and the last
    // line needs no LF.
    if (length > 0 && text[start + length - 1] == '\r') --length;
    if (length > 0) names->emplace_back(text, start, length);
    start = end + 1;
  }
  return true;
}
