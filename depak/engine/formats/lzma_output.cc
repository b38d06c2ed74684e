/*
 * Feeds one piece of input to an encoder that the caller has set up, and hands on what each call
 * makes before the buffer is used again.
 */
#include "depak/engine/formats/lzma_output.h"

#include "depak/engine/interruption.h"

bool CodeIntoSink(lzma_stream *stream, const uint8_t *data, size_t size, lzma_action action,
                  std::vector<uint8_t> *output, const StreamCompressor::Sink &sink) {
  stream->next_in = data;
  stream->avail_in = size;
  for (;;) {
    if (WorkInterrupted()) return false;
    stream->next_out = output->data();
    stream->avail_out = output->size();
    lzma_ret status = lzma_code(stream, action);
    if (status != LZMA_OK && status != LZMA_STREAM_END) return false;
    size_t made = output->size() - stream->avail_out;
    if (made > 0) sink(output->data(), made);
    // The encoder may hold output after taking all the input, so LZMA_FINISH waits for the
    // stream's end.
    if (action == LZMA_FINISH ? status == LZMA_STREAM_END : stream->avail_in == 0) return true;
  }
}
