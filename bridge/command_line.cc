#include "bridge/command_line.h"

#include <string.h>

#include "common/checked_alloc.h"

namespace {

const unsigned char kQuote = 0x22;
const unsigned char kBlank = 0x20;

bool IsSeparator(unsigned char byte) { return byte >= 0x01 && byte <= kBlank; }

// Scans one argument from *scan, leaving *scan where it ended and the
// argument's bytes in [*start, *end).
void ScanArgument(const unsigned char **scan, const unsigned char **start,
                  const unsigned char **end) {
  const unsigned char *p = *scan;
  *start = p;
  for (;;) {
    if (*p == kQuote) {
      *start = ++p;
      while (*p >= kBlank && *p != kQuote) ++p;
      *end = p;
      if (*p == kQuote) ++p;
      break;
    }
    if (*p <= kBlank) {
      *end = p;
      break;
    }
    ++p;
  }
  *scan = p;
}

// A block holding the bytes and a NUL, or null when it cannot be had. An
// argument longer than a block can hold cannot be stored either.
char *CopyArgument(const unsigned char *start, const unsigned char *end) {
  size_t length = static_cast<size_t>(end - start);
  if (length >= UINT16_MAX) return nullptr;
  char *block = static_cast<char *>(CheckedAlloc(static_cast<uint16_t>(length + 1)));
  if (block == nullptr) return nullptr;
  memcpy(block, start, length);
  block[length] = '\0';
  return block;
}

}  // namespace

ArgList SplitCommandLine(const char *text) {
  ArgList args = {0, nullptr, true};
  args.elements = static_cast<char **>(CheckedAlloc(kMaxArguments * sizeof(char *)));
  if (args.elements == nullptr) {
    args.complete = false;
    return args;
  }
  const unsigned char *scan = reinterpret_cast<const unsigned char *>(text);
  for (;;) {
    while (IsSeparator(*scan)) ++scan;
    if (*scan == '\0') break;
    if (args.count == kMaxArguments) {
      args.complete = false;
      break;
    }
    const unsigned char *start;
    const unsigned char *end;
    ScanArgument(&scan, &start, &end);
    char *element = CopyArgument(start, end);
    if (element == nullptr) args.complete = false;
    args.elements[args.count++] = element;
  }
  return args;
}

void FreeArgList(char **elements, int16_t count) {
  if (elements == nullptr) return;
  for (int16_t i = count - 1; i >= 0; --i) FreeBlock(elements[i]);
  FreeBlock(elements);
}
