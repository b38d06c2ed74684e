/*
 * Draws random names until make accepts one. EEXIST from make leads to another draw, up to 100 in
 * all; 0 or another error ends the loop and is returned.
 */
#include "depak/engine/fresh_name.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

const int kMaxTries = 100;

std::string RandomLetters(size_t count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> random(count);
  // GRND_NONBLOCK makes the call fail instead of waiting for the system's randomness; a short
  // answer counts as failure too.
  if (getrandom(random.data(), count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
    // Without the system's randomness a clock-seeded sequence will do: the
    // file is made exclusively, so a clash only costs another try.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned seed = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(getpid());
    for (unsigned char &byte : random) byte = static_cast<unsigned char>(rand_r(&seed));
  }
  std::string letters;
  // The 1 leaves out the closing null, so 36 characters remain: byte 37 gives b.
  for (unsigned char byte : random) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace

int WithFreshName(const std::string &prefix, size_t count,
                  const std::function<int(const std::string &name)> &make, std::string *name) {
  int error = EEXIST;
  for (int attempt = 0; attempt < kMaxTries && error == EEXIST; ++attempt) {
    *name = prefix + RandomLetters(count);
    error = make(*name);
  }
  // After a failure the caller finds an empty name.
  if (error != 0) name->clear();
  return error;
}
