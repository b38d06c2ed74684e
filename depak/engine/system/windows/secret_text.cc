#include "depak/engine/system/secret_text.h"

#include <string.h>
#include <windows.h>

void WipeMemory(void *data, size_t size) { SecureZeroMemory(data, size); }

bool SecretText::Set(const char *text, size_t size) {
  Clear();
  if (size > kMost) return false;
  if (!buffer_) {
    void *page = VirtualAlloc(nullptr, kMost + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!page) return false;
    // Kept out of the page file where the system allows; wiped either way.
    VirtualLock(page, kMost + 1);
    buffer_ = static_cast<char *>(page);
  }
  memcpy(buffer_, text, size);
  buffer_[size] = '\0';
  size_ = size;
  return true;
}

void SecretText::Clear() {
  if (!buffer_) return;
  WipeMemory(buffer_, kMost + 1);
  VirtualUnlock(buffer_, kMost + 1);
  VirtualFree(buffer_, 0, MEM_RELEASE);
  buffer_ = nullptr;
  size_ = 0;
}
