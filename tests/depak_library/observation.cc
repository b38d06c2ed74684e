/*
 * Finds the first "name=" and converts its number, refusing a match that starts inside a longer
 * word.
 */
#include "tests/depak_library/observation.h"

#include <stdlib.h>

int ObservedValue(const std::string &observed, const std::string &name) {
  std::string key = name + "=";
  size_t at = observed.find(key);
  if (at != std::string::npos && (at == 0 || observed[at - 1] == ' '))
    return atoi(observed.c_str() + at + key.size());
  return -1000;
}
