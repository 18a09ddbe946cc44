// The main position of a pointer event.
#include "Scene2DViewport/PointerInput.h"

#include "Core/VelkoraAssert.h"

namespace VelkoraKrale
{
  const ScenePoint& PointerInput::GetMainPosition() const
  {
    VELKORA_THROW_IF("PointerInput", positions_.empty(), Velkora::ErrorCode_BadSequenceOfCalls);
    return positions_[0];
  }

  PointerInput PointerInput::FromMouseEvent(int domButton, double targetX, double targetY,
                                            unsigned int canvasWidth, unsigned int canvasHeight,
                                            bool alt, bool control, bool shift)
  {
    PointerButton button;
    switch (domButton)
    {
    case 0:
      button = PointerButton_Left;
      break;
    case 1:
      button = PointerButton_Middle;
      break;
    case 2:
      button = PointerButton_Right;
      break;
    default:
      // Other buttons still yield an input with a position, but DefaultViewportInteractor starts
      // no drag for it.
      button = PointerButton_None;
    }

    // The 0.5 moves from the pixel's corner to its centre, and half the canvas size moves the
    // origin to the middle. On a width of 512, pixels 0 and 511 become -255.5 and 255.5; on a
    // width of 5, pixel 2 becomes 0.
    PointerInput input(button, ScenePoint(targetX + 0.5 - static_cast<double>(canvasWidth) / 2.0,
                                          targetY + 0.5 - static_cast<double>(canvasHeight) / 2.0));
    input.SetAltModifier(alt);
    input.SetControlModifier(control);
    input.SetShiftModifier(shift);
    return input;
  }
} // namespace VelkoraKrale
