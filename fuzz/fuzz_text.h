// The fuzz data as a C text: the bytes up to the first NUL.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

inline size_t LengthUpToNul(const uint8_t *data, size_t size) {
  const void *nul = memchr(data, 0, size);
  return nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data) : size;
}

inline std::string TextUpToNul(const uint8_t *data, size_t size) {
  return std::string(reinterpret_cast<const char *>(data), LengthUpToNul(data, size));
}

// A NUL-terminated copy in a block of exactly its size, so that AddressSanitizer
// sees any read past the terminating NUL.
inline std::vector<char> ExactCText(const std::string &text) {
  std::vector<char> copy(text.size() + 1, '\0');
  if (!text.empty()) memcpy(copy.data(), text.data(), text.size());
  return copy;
}
