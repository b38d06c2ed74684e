#include "depak/engine/system/secret_text.h"

#include <string.h>
#include <sys/mman.h>

void WipeMemory(void *data, size_t size) { explicit_bzero(data, size); }

bool SecretText::Set(const char *text, size_t size) {
  Clear();
  if (size > kMost) return false;
  if (!buffer_) {
    void *page = mmap(nullptr, kMost + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    // Neither a core file nor the swap may hold it; where refused, still wiped.
    madvise(page, kMost + 1, MADV_DONTDUMP);
    mlock(page, kMost + 1);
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
  munlock(buffer_, kMost + 1);
  munmap(buffer_, kMost + 1);
  buffer_ = nullptr;
  size_ = 0;
}
