/*
 * Sends text to descriptor 1 or 2 through WriteAll, which carries on after partial or interrupted
 * writes.
 */
#include "cli/text_output.h"

#include <unistd.h>

#include "depak/common/write_all.h"

namespace {

int Descriptor(TextStream stream) {
  return stream == TextStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool WriteText(TextStream stream, const char *text, size_t length) {
  return WriteAll(Descriptor(stream), text, length);
}
