// Tracker choice by mouse button.
#include "Scene2DViewport/DefaultViewportInteractor.h"

#include "Scene2DViewport/GrayscaleWindowingSceneTracker.h"
#include "Scene2DViewport/PanSceneTracker.h"
#include "Scene2DViewport/ViewportController.h"
#include "Scene2DViewport/ZoomSceneTracker.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  DefaultViewportInteractor::DefaultViewportInteractor()
      : windowingLayer_(0), leftButtonAction_(DragAction_GrayscaleWindowing),
        middleButtonAction_(DragAction_Pan), rightButtonAction_(DragAction_Zoom)
  {
  }

  // The button picks the configured action, then the action picks the tracker.
  // ViewportController::PointerPressed calls this only while no tracker is active; a null result
  // leaves it without one, so the next press asks again.
  std::shared_ptr<IFlexiblePointerTracker> DefaultViewportInteractor::CreateTracker(
      std::weak_ptr<IViewport> viewport, const ViewportController& controller,
      const PointerInput& input, unsigned int canvasWidth, unsigned int canvasHeight)
  {
    DragAction action;
    switch (input.GetMouseButton())
    {
    case PointerButton_Left:
      action = leftButtonAction_;
      break;
    case PointerButton_Middle:
      action = middleButtonAction_;
      break;
    case PointerButton_Right:
      action = rightButtonAction_;
      break;
    default:
      return nullptr;
    }

    switch (action)
    {
    case DragAction_Pan:
      return std::make_shared<PanSceneTracker>(viewport, input);
    case DragAction_Zoom:
      return std::make_shared<ZoomSceneTracker>(viewport, input, canvasHeight);
    case DragAction_GrayscaleWindowing:
    {
      // The layer is checked before the tracker is made, so a press without a float texture at
      // that depth does not occupy the controller with a drag that changes nothing. The tracker is
      // given the depth and not the layer, and looks the layer up again at each change.
      const Scene2D& scene = controller.GetScene();
      if (scene.HasLayer(windowingLayer_) &&
          scene.GetLayer(windowingLayer_).GetLayerType() == ISceneLayer::Type_FloatTexture)
      {
        return std::make_shared<GrayscaleWindowingSceneTracker>(viewport, windowingLayer_, input,
                                                                canvasWidth, canvasHeight);
      }
      return nullptr;
    }
    case DragAction_None:
      return nullptr;
    default:
      // The setters take any action unchecked, so one without a tracker shows up here, at the
      // press.
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  void DefaultViewportInteractor::HandleMouseHover(IViewport& viewport, const PointerInput& input)
  {
    // HasMouseHover() returns false, so a caller that asks it first does not get here.
    throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
  }
} // namespace VelkoraKrale
