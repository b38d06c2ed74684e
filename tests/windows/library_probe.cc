// Loads a DEPAK.DLL into a process of its own and calls it step by step, for
// what only the calling process can see (its priority after the work). Each
// step prints one line:
//   library_probe DLL STEP...
//   background N  DePakSetBackGroundMode(N)       "background"
//   run TEXT      DePak(TEXT): "result=R class=C report=REPORT", C the
//                 priority class after the call in hex, REPORT's line ends as |
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "archiver/depak_entry_points.h"

namespace {

const int kProbeFailed = 125;

}  // namespace

int main(int argc, char **argv) {
  HMODULE library = argc > 1 ? LoadLibraryA(argv[1]) : nullptr;
  if (!library) {
    fprintf(stderr, "library_probe: cannot load the library\n");
    return kProbeFailed;
  }
  auto setBackground = reinterpret_cast<DePakSetBackGroundModeProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(library, "DePakSetBackGroundMode")));
  auto dePak = reinterpret_cast<DePakProc>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(library, "DePak")));
  if (!setBackground || !dePak) {
    fprintf(stderr, "library_probe: the library lacks its entry points\n");
    return kProbeFailed;
  }
  static char output[kWorkBufferSize];
  for (int i = 2; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "background") == 0) {
      setBackground(static_cast<int16_t>(atoi(argv[i + 1])));
      printf("background\n");
    } else if (strcmp(argv[i], "run") == 0) {
      int16_t result = dePak(argv[i + 1], output, kOutputLimit);
      for (char *c = output; *c; ++c)
        if (*c == '\n') *c = '|';
      printf("result=%d class=%lx report=%s\n", result, GetPriorityClass(GetCurrentProcess()),
             output);
    }
  }
  return 0;
}
