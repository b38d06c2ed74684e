// How a fuzzer reports a broken property: a message and an abort, which
// libFuzzer records as a crash together with the input that caused it.
#pragma once

#include <stdio.h>
#include <stdlib.h>

inline void FuzzRequire(bool condition, const char *property) {
  if (condition) return;
  fprintf(stderr, "property broken: %s\n", property);
  abort();
}
