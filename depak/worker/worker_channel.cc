/*
 * Frames each message as a kind byte, a four-byte length and the payload, then writes it to the
 * channel descriptor.
 */
#include "depak/worker/worker_channel.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "depak/common/write_all.h"
#include "depak/worker/worker_protocol.h"

void SendMessage(uint8_t kind, const void *payload, size_t length) {
  // A payload above 8192 - 5 = 8187 bytes is dropped silently, so callers must cut theirs first.
  if (length + kMessageHeaderSize > kMessageLimit) return;
  // One write: a message up to the pipe's atomic size never arrives in parts.
  char message[kMessageLimit];
  uint32_t size = static_cast<uint32_t>(length);
  message[0] = static_cast<char>(kind);
  memcpy(message + 1, &size, sizeof size);
  memcpy(message + kMessageHeaderSize, payload, length);
  // OnEarlyExit picks its result from errno, so a message sent during the work must leave it
  // unchanged.
  int saved = errno;
  if (!WriteAll(kWorkerChannelFd, message, kMessageHeaderSize + length) && errno == EPIPE)
    _exit(2);
  errno = saved;
}

bool CallerGone() {
  struct pollfd channel = {kWorkerChannelFd, POLLOUT, 0};
  return poll(&channel, 1, 0) == 1 && (channel.revents & POLLERR) != 0;
}

void SendResult(uint8_t kind, int16_t result) { SendMessage(kind, &result, sizeof result); }
