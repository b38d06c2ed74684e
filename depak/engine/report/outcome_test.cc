// The order of results that the manual gives (depak-commands.7, RESULT
// CODES): of two failures in one command, the one earlier in it wins,
// whichever came first.
#include "depak/engine/report/outcome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OutcomeTest, OfTwoFailuresTheOneEarlierInTheManualsOrderWins) {
  const std::vector<int16_t> order = {15, 10, 13, 1,  16, 2, 12, 4, 20, 23,
                                      22, 21, 3,  14, 6,  7, 5,  9, 8,  19};
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = i + 1; j < order.size(); ++j) {
      Outcome firstThenLater;
      firstThenLater.Fail(order[i]);
      firstThenLater.Fail(order[j]);
      Outcome laterThenFirst;
      laterThenFirst.Fail(order[j]);
      laterThenFirst.Fail(order[i]);
      EXPECT_EQ(order[i], firstThenLater.result()) << order[i] << " before " << order[j];
      EXPECT_EQ(order[i], laterThenFirst.result()) << order[j] << " before " << order[i];
    }
  }
}

}  // namespace
