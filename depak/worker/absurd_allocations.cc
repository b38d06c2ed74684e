#include "depak/worker/absurd_allocations.h"

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

// AddressSanitizer's allocator stands in for the C library's and must see
// every allocation: its build bounds the size through its own options, and
// such a request reads as out of memory there.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int DepakRefusedBeyondAnyArchive(void) { return 0; }
#else
namespace {

// Far above the largest dictionary of any format (64 GiB) and the memory
// of any machine that runs the worker.
const size_t kBeyondAnyArchive = static_cast<size_t>(1) << 40;

volatile int g_refused = 0;

bool Refused(size_t size) {
  if (size <= kBeyondAnyArchive) return false;
  g_refused = 1;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {
int DepakRefusedBeyondAnyArchive(void) { return g_refused; }

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *old, size_t size);

void *malloc(size_t size) { return Refused(size) ? nullptr : __libc_malloc(size); }

void *calloc(size_t count, size_t size) {
  size_t total;
  if (__builtin_mul_overflow(count, size, &total)) total = SIZE_MAX;
  return Refused(total) ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *old, size_t size) { return Refused(size) ? nullptr : __libc_realloc(old, size); }
}
#endif
