// Driving a liblzma encoder from the caller's thread, as tar.xz and 7z's
// LZMA2 stream both do: the input given, the output handed on piece by piece.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "depak/engine/formats/stream_compressor.h"

// Runs stream over data until it has taken all of it (with LZMA_FINISH,
// until the stream is ended), each piece of output to sink through the
// buffer output. False when liblzma fails or a stop was asked
// (interruption.h): the work is then undone, and what the encoder still
// holds is not waited for.
bool CodeIntoSink(lzma_stream *stream, const uint8_t *data, size_t size, lzma_action action,
                  std::vector<uint8_t> *output, const StreamCompressor::Sink &sink);
