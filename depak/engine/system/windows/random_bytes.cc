#include "depak/engine/system/random_bytes.h"

// rand_s takes the system's randomness (RtlGenRandom) and needs this first.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

void FillRandomBytes(unsigned char *bytes, size_t count) {
  // Without the system's randomness a clock-seeded sequence will do.
  unsigned seed =
      static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId());
  for (size_t i = 0; i < count; ++i) {
    unsigned value = 0;
    if (rand_s(&value) != 0) {
      seed = seed * 1103515245u + 12345u;
      value = seed >> 16;
    }
    bytes[i] = static_cast<unsigned char>(value);
  }
}
