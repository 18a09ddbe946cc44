// What a turn of the mouse wheel over a canvas asks of its view.
#include "Scene2DViewport/WheelInput.h"

namespace VelkoraKrale
{
  namespace WheelInput
  {
    int GetSliceStep(double deltaY, bool control)
    {
      int step = 0;
      if (deltaY < 0)
      {
        step = -1;
      }
      else if (deltaY > 0)
      {
        step = 1;
      }
      return control ? step * 10 : step;
    }
  } // namespace WheelInput
} // namespace VelkoraKrale
