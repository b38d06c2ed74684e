// Splits any text and holds the result against the reference splitter, the
// limits of an ArgList and the heap. The text is the data up to its first
// NUL; two bytes after that NUL, when present, choose one allocation request
// that fails, so that the paths for a missing array or element are fuzzed too.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "bridge/command_line.h"
#include "tests/support/recording_platform.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_text.h"
#include "fuzz/reference_split.h"

namespace {

// Request 1 is the array and request i + 2 the block of element i.
int FailingRequestAfterText(const uint8_t *data, size_t size, size_t textLength) {
  if (textLength + 1 >= size) return 0;
  const uint8_t *choice = data + textLength + 1;
  unsigned number = choice[0];
  if (textLength + 2 < size) number |= static_cast<unsigned>(choice[1]) << 8;
  return 1 + static_cast<int>(number % (kMaxArguments + 2));
}

// Element i is the block of request i + 2, made for its length plus one.
void CheckElement(char **elements, int i, const ReferenceElement &expected) {
  uint16_t size = g_recording.requestedSizes[i + 1];
  void *block = g_recording.blocks[i + 1];
  size_t length = expected.bytes.size();
  FuzzRequire(size == length + 1, "an element's block is its length plus one");
  FuzzRequire(elements[i] == block, "each element has a block of its own, in text order");
  const char *element = elements[i];
  if (element == nullptr) return;
  FuzzRequire(memcmp(element, expected.bytes.data(), length) == 0 && element[length] == '\0',
              "an element holds the reference bytes and a NUL");
  for (size_t at = 0; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(element[at]);
    FuzzRequire(byte != 0 && byte != 0x22, "no element holds a NUL or a double quote");
    FuzzRequire(expected.quoted || byte >= 0x21,
                "an element taken outside quotes holds only bytes 0x21 to 0xFF");
  }
}

void CheckAgainstReference(const ArgList &args, const std::vector<ReferenceElement> &expected,
                           int failRequest) {
  FuzzRequire(args.count >= 0 && args.count <= kMaxArguments, "the count is 0 to 1024");
  FuzzRequire(!g_recording.blocks.empty() &&
                  g_recording.requestedSizes[0] == kMaxArguments * sizeof(char *),
              "the array, asked for first, has room for 1024 elements");
  if (failRequest == 1) {
    FuzzRequire(args.elements == nullptr && args.count == 0 && !args.complete,
                "a missing array gives an empty, incomplete list");
    FuzzRequire(g_recording.messages.size() == 1, "a missing array is reported once");
    return;
  }
  FuzzRequire(args.elements != nullptr && args.elements == g_recording.blocks[0],
              "the array is the first block");
  bool tooMany = expected.size() > static_cast<size_t>(kMaxArguments);
  size_t kept = tooMany ? kMaxArguments : expected.size();
  FuzzRequire(static_cast<size_t>(args.count) == kept, "every argument is counted, up to 1024");
  FuzzRequire(g_recording.blocks.size() == kept + 1, "one block per kept argument");
  int failedSlot = failRequest - 2;
  bool slotFailed = failedSlot >= 0 && failedSlot < args.count;
  FuzzRequire(args.complete == (!tooMany && !slotFailed),
              "the list is complete unless an argument was lost");
  FuzzRequire(g_recording.messages.size() == (slotFailed ? 1u : 0u), "each failed block is reported once");
  for (int i = 0; i < args.count; ++i) CheckElement(args.elements, i, expected[i]);
}

// Without double quotes, the splitting is exactly a split on bytes 0x01 to 0x20.
void CheckUnquotedText(const ArgList &args, const std::string &text) {
  if (text.find('"') != std::string::npos || args.elements == nullptr) return;
  std::vector<std::string> runs = SplitOnSeparators(text);
  if (runs.size() > static_cast<size_t>(kMaxArguments)) runs.resize(kMaxArguments);
  FuzzRequire(runs.size() == static_cast<size_t>(args.count),
              "a text without quotes gives one element per run of bytes above 0x20");
  for (int i = 0; i < args.count; ++i)
    FuzzRequire(args.elements[i] == nullptr || runs[i] == args.elements[i],
                "a text without quotes splits exactly on bytes 0x01 to 0x20");
}

void CheckRelease(char **elements, int16_t count) {
  std::vector<void *> order;
  for (int i = count - 1; i >= 0; --i)
    if (elements[i] != nullptr) order.push_back(elements[i]);
  if (elements != nullptr) order.push_back(elements);
  FreeArgList(elements, count);
  FuzzRequire(g_recording.liveBlocks == 0, "everything allocated is released");
  FuzzRequire(g_recording.freed == order, "elements are released last first, then the array");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t textLength = LengthUpToNul(data, size);
  std::string text(reinterpret_cast<const char *>(data), textLength);
  std::vector<char> cText = ExactCText(text);
  int failRequest = FailingRequestAfterText(data, size, textLength);

  ResetRecordingPlatform();
  g_recording.failRequest = failRequest;
  ArgList args = SplitCommandLine(cText.data());
  FuzzRequire(memcmp(cText.data(), text.c_str(), textLength + 1) == 0, "the text is only read");
  CheckAgainstReference(args, ReferenceSplit(text), failRequest);
  CheckUnquotedText(args, text);
  CheckRelease(args.elements, args.count);
  return 0;
}
