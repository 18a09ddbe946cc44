// Slice steps from wheel deltas.
#include "Scene2DViewport/WheelStepAccumulator.h"

#include <cmath>

namespace VelkoraKrale
{
  int WheelStepAccumulator::Add(double delta, DeltaMode mode, bool control)
  {
    const int steps = AddNotches(delta, mode);
    return control ? 10 * steps : steps;
  }

  int WheelStepAccumulator::AddNotches(double delta, DeltaMode mode)
  {
    if (!std::isfinite(delta) || delta == 0)
    {
      return 0;
    }

    double pixels;
    switch (mode)
    {
    case DeltaMode_Line:
      pixels = delta / LINES_PER_STEP * PIXELS_PER_STEP;
      break;
    case DeltaMode_Page:
      pixels = delta * PIXELS_PER_STEP;
      break;
    default:
      pixels = delta;
      break;
    }

    if ((pending_ > 0 && pixels < 0) || (pending_ < 0 && pixels > 0))
    {
      pending_ = 0;
    }
    pending_ += pixels;

    int steps = static_cast<int>(std::trunc(pending_ / PIXELS_PER_STEP));
    if (steps == 0 && std::fabs(pixels) >= NOTCH_PIXELS)
    {
      // A whole notch of a wheel that reports less than our step: one step, nothing left over.
      steps = pixels > 0 ? 1 : -1;
      pending_ = 0;
      return steps;
    }
    pending_ -= steps * PIXELS_PER_STEP;
    return steps;
  }
} // namespace VelkoraKrale
