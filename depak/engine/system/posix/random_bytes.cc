/*
 * Fills a buffer from the kernel's random source, with a clock-seeded sequence as the fallback.
 */
#include "depak/engine/system/random_bytes.h"

#include <stdlib.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

void FillRandomBytes(unsigned char *bytes, size_t count) {
  // GRND_NONBLOCK fails rather than waits when the source is not ready yet; a short result also
  // leads to the fallback, which refills the whole buffer.
  if (getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned seed = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(getpid());
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(rand_r(&seed));
}
