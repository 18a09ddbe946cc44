// The left button's gesture from the owner, the others by default.
#include "Scene2DViewport/LeftButtonInteractor.h"

#include "Scene2DViewport/PointerInput.h"

namespace VelkoraKrale
{
  std::shared_ptr<IFlexiblePointerTracker> LeftButtonInteractor::CreateTracker(
      std::weak_ptr<IViewport> viewport, const ViewportController& controller,
      const PointerInput& input, unsigned int canvasWidth, unsigned int canvasHeight)
  {
    if (input.GetMouseButton() == PointerButton_Left)
    {
      return leftButton_ ? leftButton_(viewport, input, canvasWidth, canvasHeight) : nullptr;
    }
    return DefaultViewportInteractor::CreateTracker(viewport, controller, input, canvasWidth,
                                                    canvasHeight);
  }
} // namespace VelkoraKrale
