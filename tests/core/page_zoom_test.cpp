#include "core/page_zoom.h"

#include <gtest/gtest.h>

namespace zolvue::core {
namespace {

TEST(PageZoom, StepsUpAndDownFromAnyFactorAndStopsAtTheEnds) {
  const struct {
    double factor;
    double in;
    double out;
  } cases[] = {
      {1.0, 1.1, 0.9},    {1.1, 1.25, 1.0}, {0.9, 1.0, 0.8},   {1.0000001, 1.1, 0.9}, {1.05, 1.1, 1.0},
      {0.25, 0.33, 0.25}, {5.0, 5.0, 4.0},  {0.3, 0.33, 0.25}, {4.5, 5.0, 4.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomedIn(c.factor), c.in) << c.factor;
    EXPECT_DOUBLE_EQ(ZoomedOut(c.factor), c.out) << c.factor;
  }
}

TEST(PageZoom, SevenStepsEachWayFromThePagesOwnSize) {
  double factor = kUnzoomed;
  for (int i = 0; i < 7; ++i) factor = ZoomedOut(factor);
  EXPECT_DOUBLE_EQ(factor, 0.25);
  factor = kUnzoomed;
  for (int i = 0; i < 9; ++i) factor = ZoomedIn(factor);
  EXPECT_DOUBLE_EQ(factor, 5.0);
}

}  // namespace
}  // namespace zolvue::core
