// The result of one run. When several failures happen, the one that costs the
// caller most wins (the order is in outcome.cc and in the manual page).
#pragma once

#include <stdint.h>

class Outcome {
 public:
  void Fail(int16_t code);
  int16_t result() const { return result_; }
  bool failed() const { return result_ != 0; }

 private:
  int16_t result_ = 0;
};
