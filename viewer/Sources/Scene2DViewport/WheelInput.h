// What a turn of the mouse wheel over a canvas asks of its view: how many slices to move.
#pragma once

namespace VelkoraKrale
{
  namespace WheelInput
  {
    // -1 for a negative vertical delta (the wheel turned away from the user), +1 for a positive
    // one, 0 for none (a horizontal-only turn); ten times that with the Control key held.
    int GetSliceStep(double deltaY, bool control);
  } // namespace WheelInput
} // namespace VelkoraKrale
