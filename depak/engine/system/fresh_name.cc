/*
 * Draws random names and hands them to make one after another until one is not taken. Whether a
 * name is free is learnt only from make's own EEXIST, so make has to create exclusively.
 */
#include "depak/engine/system/fresh_name.h"

#include <errno.h>

#include <vector>

#include "depak/engine/system/random_bytes.h"

namespace {

const int kMaxTries = 100;

std::string RandomLetters(size_t count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> random(count);
  FillRandomBytes(random.data(), count);
  std::string letters;
  // sizeof counts the closing zero, hence the minus 1: of 36 characters, byte 40 picks 40 % 36 =
  // 4, 'e'.
  for (unsigned char byte : random) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace

int WithFreshName(const std::string &prefix, size_t count,
                  const std::function<int(const std::string &name)> &make, std::string *name) {
  // Starts as EEXIST so that the first try runs; it is also what comes back when 100 names were
  // taken.
  int error = EEXIST;
  for (int attempt = 0; attempt < kMaxTries && error == EEXIST; ++attempt) {
    *name = prefix + RandomLetters(count);
    error = make(*name);
  }
  if (error != 0) name->clear();
  return error;
}
