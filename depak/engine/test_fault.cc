#include "depak/engine/test_fault.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "depak/engine/interruption.h"
#include "depak/engine/system/test_fault_actions.h"

namespace {

const size_t kGrowthStep = 4 * 1024 * 1024;

bool g_struck = false;

[[noreturn]] void GrowWithoutBound() {
  for (;;) {
    void *more = malloc(kGrowthStep);
    if (!more) {
      // A fixed array and write need no heap, which has just run out.
      const char text[] = "Out of memory\n";
      ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
      (void)written;
      exit(1);
    }
    // Memory that is only reserved may cost nothing until it is written to.
    memset(more, 1, kGrowthStep);
  }
}

// As libarchive does on a header that asks for a buffer of exabytes.
[[noreturn]] void AskBeyondAnyArchive() {
  // Through a pointer, so that the compiler cannot leave the call out.
  void *(*volatile allocate)(size_t) = malloc;
  const size_t size =
      sizeof(size_t) == 8 ? static_cast<size_t>(0xC000000000000000ull) : SIZE_MAX;
  void *buffer = allocate(size);
  if (buffer) memset(buffer, 1, 1);
  exit(1);
}

}  // namespace

void TestFaultPoint() {
  const char *fault = getenv("DEPAK_TEST_FAULT");
  if (g_struck || !fault) return;
  // DEPAK_TEST_FAULT_AT=N strikes at the Nth point (the first by default).
  static int s_points = 0;
  const char *at = getenv("DEPAK_TEST_FAULT_AT");
  if (++s_points < (at ? atoi(at) : 1)) return;
  g_struck = true;
  if (strcmp(fault, "crash") == 0) CrashAsAFault();
  if (strcmp(fault, "exit") == 0) {
    errno = 0;
    exit(1);
  }
  if (strcmp(fault, "loop") == 0)
    for (volatile unsigned spin = 0;; spin = spin + 1) {
    }
  if (strcmp(fault, "memory") == 0) GrowWithoutBound();
  // A failed allocation inside libarchive that it gave up on leaves this behind.
  if (strcmp(fault, "enomem") == 0) errno = ENOMEM;
  if (strcmp(fault, "absurd") == 0) AskBeyondAnyArchive();
  if (strcmp(fault, "escape") == 0) {
    const char *path = getenv("DEPAK_TEST_ESCAPE");
    if (path) MakeMarkerFile(path, true);
  }
  if (strcmp(fault, "forbidden") == 0) {
    const char *report = getenv("DEPAK_TEST_ACTS");
    const char *target = getenv("DEPAK_TEST_TARGET");
    const char *port = getenv("DEPAK_TEST_PORT");
    const char *process = getenv("DEPAK_TEST_PROCESS");
    if (report && target && port && process)
      TryForbiddenActs({report, target, atoi(port), atoi(process)});
  }
  if (strcmp(fault, "slow") == 0) {
    const char *started = getenv("DEPAK_TEST_STARTED");
    if (started) MakeMarkerFile(started, false);
    while (!WorkInterrupted()) PauseBriefly();
  }
}
