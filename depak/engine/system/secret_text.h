// A password held in memory of its own: kept out of core dumps and swap
// where the system allows, and wiped when it is let go or replaced.
#pragma once

#include <stddef.h>

// Zeroes size bytes at data in a way the compiler cannot leave out.
void WipeMemory(void *data, size_t size);

// size bytes of memory of their own, left out of core files and kept from
// the swap where the system allows; null without memory.
void *AllocateSecretMemory(size_t size);
// Wipes and frees what AllocateSecretMemory gave.
void FreeSecretMemory(void *memory, size_t size);

class SecretText {
 public:
  // The longest password held: what a password file's first line may be.
  static const size_t kMost = 1024;

  SecretText() = default;
  ~SecretText() { Clear(); }
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;

  // Holds size bytes of text; false (nothing held) when they are more than
  // kMost or no memory can be had for them.
  bool Set(const char *text, size_t size);
  // Wipes the text; empty() is then true.
  void Clear();

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The text, NUL-terminated; "" when empty.
  const char *c_str() const { return buffer_ ? buffer_ : ""; }

 private:
  char *buffer_ = nullptr;  // kMost + 1 bytes of secret memory, while set
  size_t size_ = 0;
};
