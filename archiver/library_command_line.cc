/*
 * Joins the arguments for DePak in one pass over a block of fixed size. No quotes are added, so a
 * blank inside an element looks the same as a separator.
 */
#include "archiver/library_command_line.h"

#include <string.h>

#include "common/checked_alloc.h"

char *JoinLibraryCommandLine(const ArgList &args) {
  char *line = static_cast<char *>(CheckedAlloc(kCommandLineBlockSize));
  if (line == nullptr) return nullptr;
  size_t length = 0;
  for (int16_t i = 2; i < args.count; ++i) {
    size_t elementLength = strlen(args.elements[i]);
    size_t separator = (i + 1 < args.count) ? 1 : 0;
    // Reaching the block size is already too long, since the NUL needs a byte: 32768 characters
    // fit the 32769-byte block, 32769 do not.
    if (length + elementLength + separator >= kCommandLineBlockSize) {
      FreeBlock(line);
      return nullptr;
    }
    memcpy(line + length, args.elements[i], elementLength);
    length += elementLength;
    if (separator) line[length++] = ' ';
  }
  line[length] = '\0';
  return line;
}
