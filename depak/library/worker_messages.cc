/*
 * Cuts the byte stream from the worker's channel into messages and turns each into a callback or a
 * recorded result. The reader asks MessageRoom where to put bytes, reads, then calls TakeMessages
 * with the number it got. Whole messages go to TakeMessage in order; an unfinished one waits in
 * the buffer for the next round.
 */
#include "depak/library/worker_messages.h"

#include <string.h>

namespace {

void TakeMessage(WorkerMessages *messages, uint8_t kind, const char *payload, uint32_t length) {
  if (kind == kWritableMessage) {
    // The empty message that ends the list is itself passed on before the list closes; later
    // folders are dropped.
    if (!messages->foldersClosed && messages->temporary)
      messages->temporary(messages->temporaryContext, payload, length, 2);
    if (length == 0) messages->foldersClosed = true;
    return;
  }
  // The folders come first, before the archive is read: none are taken later.
  messages->foldersClosed = true;
  if (kind == kProgressMessage && length >= sizeof(ProgressMessage)) {
    ProgressMessage progress;
    memcpy(&progress, payload, sizeof progress);
    // The terminator fits, because TakeMessages has already held length to kMessageLimit less the
    // header.
    char name[kMessageLimit];
    size_t nameLength = length - sizeof progress;
    memcpy(name, payload + sizeof progress, nameLength);
    name[nameLength] = '\0';
    const DepakEngineOptions *options = messages->options;
    if (options && options->progress)
      options->progress(options->progressContext, progress.entriesDone, progress.entriesTotal,
                        progress.bytesDone, progress.bytesTotal, name);
  } else if (kind == kReportTextMessage && length > 1 && messages->reportText) {
    // The first payload byte is a flag and the text follows it, so a length of 1 carries no text.
    messages->reportText(messages->reportContext, payload + 1, length - 1, payload[0] != 0);
    messages->lineOpen = payload[length - 1] != '\n';
  } else if (kind == kTemporaryMessage || kind == kEndedMessage) {
    if (messages->temporary)
      messages->temporary(messages->temporaryContext, payload, length,
                          kind == kTemporaryMessage ? 1 : 0);
  } else if ((kind == kResultMessage || kind == kCutShortMessage) && length == sizeof(int16_t)) {
    int16_t result;
    memcpy(&result, payload, sizeof result);
    if (kind == kResultMessage) {
      messages->hasResult = true;
      messages->result = result;
    } else {
      messages->cutShort = true;
      messages->cutShortResult = result;
    }
  }
}

}  // namespace

// After a successful TakeMessages less than one message remains, so more than kMessageLimit bytes
// are free here.
char *MessageRoom(WorkerMessages *messages, size_t *room) {
  *room = sizeof messages->buffer - messages->used;
  return messages->buffer + messages->used;
}

// got must not exceed the room that MessageRoom gave.
bool TakeMessages(WorkerMessages *messages, size_t got) {
  messages->used += got;
  size_t start = 0;
  while (messages->used - start >= kMessageHeaderSize) {
    uint32_t length;
    memcpy(&length, messages->buffer + start + 1, sizeof length);
    // Checked before waiting for the rest, since a message too long for the buffer would never
    // become whole.
    if (length > kMessageLimit - kMessageHeaderSize) return false;
    if (messages->used - start < kMessageHeaderSize + length) break;
    TakeMessage(messages, static_cast<uint8_t>(messages->buffer[start]),
                messages->buffer + start + kMessageHeaderSize, length);
    start += kMessageHeaderSize + length;
  }
  // With 100 bytes used and one whole message of 60, the last 40 move to the front and used
  // becomes 40.
  memmove(messages->buffer, messages->buffer + start, messages->used - start);
  messages->used -= start;
  return true;
}
