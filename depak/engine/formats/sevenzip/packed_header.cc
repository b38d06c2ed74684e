#include "depak/engine/formats/sevenzip/packed_header.h"

#include <lzma.h>

#include "depak/engine/formats/sevenzip/lzma2_blocks.h"
#include "depak/engine/formats/sevenzip/sevenzip_header.h"

namespace {

// Names repeat their folders within a few thousand entries: a larger
// dictionary gains nothing worth its memory.
const uint32_t kLargestDictionary = 1u << 20;

// The strongest preset: the header is small, and read many times.
bool HeaderOptions(uint64_t headerSize, lzma_options_lzma *options) {
  if (lzma_lzma_preset(options, 9)) return false;
  options->dict_size = headerSize < LZMA_DICT_SIZE_MIN   ? LZMA_DICT_SIZE_MIN
                       : headerSize < kLargestDictionary ? static_cast<uint32_t>(headerSize)
                                                         : kLargestDictionary;
  return true;
}

}  // namespace

bool PackSevenZipHeader(const std::string &header, uint64_t packPosition,
                        PackedSevenZipHeader *packed) {
  lzma_options_lzma options;
  SevenZipFolder folder;
  if (!HeaderOptions(header.size(), &options) ||
      !Lzma2DictionaryByte(options.dict_size, &folder.dictionaryByte))
    return false;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Packed output that does not fit in the header's own size gains nothing.
  packed->packed.resize(header.size());
  size_t made = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t *>(header.data()),
                             header.size(), reinterpret_cast<uint8_t *>(&packed->packed[0]), &made,
                             packed->packed.size()) != LZMA_OK)
    return false;
  packed->packed.resize(made);
  folder.packedSize = made;
  packed->encodedHeader = SevenZipEncodedHeader(packPosition, folder, header.size(),
                                                SevenZipCrc(0, header.data(), header.size()));
  return made + packed->encodedHeader.size() < header.size();
}

uint64_t SevenZipHeaderPackingMemory() {
  lzma_options_lzma options;
  if (!HeaderOptions(kLargestDictionary, &options)) return 0;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  return lzma_raw_encoder_memusage(filters);
}
