// Slice steps from wheel deltas: a notch is a step, a trackpad's small deltas add up.
#include "Scene2DViewport/WheelStepAccumulator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  int Sum(WheelStepAccumulator& accumulator, const std::vector<double>& deltas,
          WheelStepAccumulator::DeltaMode mode = WheelStepAccumulator::DeltaMode_Pixel)
  {
    int steps = 0;
    for (double delta : deltas)
    {
      steps += accumulator.Add(delta, mode);
    }
    return steps;
  }
} // namespace

TEST(WheelStepAccumulator, OneStepPerNotchOfAMouseWheelWhateverItReports)
{
  struct Case
  {
    const char* what;
    std::vector<double> deltas;
    WheelStepAccumulator::DeltaMode mode;
    int steps;
  };
  const Case cases[] = {
      {"Chromium, 100 pixels a notch", {100, 100, 100}, WheelStepAccumulator::DeltaMode_Pixel, 3},
      {"53 pixels a notch", {53, 53, 53, 53}, WheelStepAccumulator::DeltaMode_Pixel, 4},
      {"120 pixels a notch", {120, 120}, WheelStepAccumulator::DeltaMode_Pixel, 2},
      {"Firefox, 3 lines a notch", {3, 3}, WheelStepAccumulator::DeltaMode_Line, 2},
      {"upwards", {-100, -53}, WheelStepAccumulator::DeltaMode_Pixel, -2},
      {"a page", {1}, WheelStepAccumulator::DeltaMode_Page, 1},
      {"a fast spin in one event", {400}, WheelStepAccumulator::DeltaMode_Pixel, 4},
  };
  for (const Case& c : cases)
  {
    WheelStepAccumulator accumulator;
    EXPECT_EQ(c.steps, Sum(accumulator, c.deltas, c.mode)) << c.what;
  }
}

TEST(WheelStepAccumulator, ATrackpadsSmallDeltasMoveInProportion)
{
  WheelStepAccumulator accumulator;
  // A flick: 60 events of 1 to 20 pixels, 600 pixels in all, is six notches' worth, not 60.
  std::vector<double> flick;
  double total = 0;
  for (int i = 0; i < 60; i++)
  {
    flick.push_back(1 + (i % 20));
    total += flick.back();
  }
  EXPECT_EQ(static_cast<int>(total / 100), Sum(accumulator, flick));

  WheelStepAccumulator slow;
  EXPECT_EQ(0, Sum(slow, {30, 30, 30})) << "not yet a notch";
  EXPECT_EQ(1, slow.Add(30, WheelStepAccumulator::DeltaMode_Pixel)) << "120 pixels: one step";
  EXPECT_EQ(0, Sum(slow, {40, 30})) << "20 left over, and 70 more";
}

TEST(WheelStepAccumulator, TurningBackDropsWhatWasPendingAndNothingIsNoStep)
{
  WheelStepAccumulator accumulator;
  EXPECT_EQ(0, Sum(accumulator, {40, 40}));
  EXPECT_EQ(0, Sum(accumulator, {-30, -30, -30})) << "the 80 down are forgotten";
  EXPECT_EQ(-1, accumulator.Add(-30, WheelStepAccumulator::DeltaMode_Pixel));
  EXPECT_EQ(0, accumulator.Add(0, WheelStepAccumulator::DeltaMode_Pixel));
  EXPECT_EQ(0, accumulator.Add(std::numeric_limits<double>::quiet_NaN(),
                               WheelStepAccumulator::DeltaMode_Pixel));
  accumulator.Reset();
  EXPECT_EQ(0, Sum(accumulator, {40, 40}));
}

TEST(WheelStepAccumulator, TenSlicesANotchWithControl)
{
  const struct
  {
    double deltaY;
    bool control;
    int expected;
  } cases[] = {
      {-120, false, -1}, {100, false, 1}, {-100, true, -10},
      {100, true, 10},   {0, true, 0},    {30, true, 0}, // not yet a notch
  };
  for (const auto& c : cases)
  {
    WheelStepAccumulator accumulator;
    EXPECT_EQ(c.expected,
              accumulator.Add(c.deltaY, WheelStepAccumulator::DeltaMode_Pixel, c.control))
        << c.deltaY << (c.control ? " with Control" : "");
  }
}
