// The worker's side of the channel to the library (see worker_protocol.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

// Sends one message whole; a library that is gone (the channel has no
// reader) ends the worker at once.
void SendMessage(uint8_t kind, const void *payload, size_t length);
void SendResult(uint8_t kind, int16_t result);

// True when the channel has no reader any more: the library is gone.
bool CallerGone();
