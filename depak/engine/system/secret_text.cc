/*
 * Keeps one text in a buffer of fixed size, so that Clear always wipes all of it.
 */
#include "depak/engine/system/secret_text.h"

#include <string.h>

bool SecretText::Set(const char *text, size_t size) {
  // text must not point into buffer_, which is gone after this.
  Clear();
  if (size > kMost) return false;
  buffer_ = static_cast<char *>(AllocateSecretMemory(kMost + 1));
  if (!buffer_) return false;
  memcpy(buffer_, text, size);
  buffer_[size] = '\0';
  size_ = size;
  return true;
}

void SecretText::Clear() {
  if (buffer_) FreeSecretMemory(buffer_, kMost + 1);
  buffer_ = nullptr;
  size_ = 0;
}
