/*
 * Detects a pipe without a reader by its POLLERR, with a zero timeout so it never waits.
 */
#include <poll.h>

#include "depak/worker/worker_channel.h"
#include "depak/worker/worker_protocol.h"

bool CallerGone() {
  struct pollfd channel = {kWorkerChannelFd, POLLOUT, 0};
  return poll(&channel, 1, 0) == 1 && (channel.revents & POLLERR) != 0;
}
