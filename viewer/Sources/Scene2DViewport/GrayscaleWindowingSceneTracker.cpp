// Grayscale windowing by dragging.
#include "Scene2DViewport/GrayscaleWindowingSceneTracker.h"

#include "Scene2DViewport/ViewportController.h"

#include "Scene2D/FloatTextureSceneLayer.h"

#include <algorithm>

namespace VelkoraKrale
{
  namespace
  {
    // The layer is looked up by depth at each use and no pointer to it is kept, since the scene
    // may change between two moves. The type test comes before the cast because a dynamic_cast to
    // a reference throws when the type does not match.
    FloatTextureSceneLayer* GetFloatLayer(ViewportController& controller, int depth)
    {
      Scene2D& scene = controller.GetScene();
      if (scene.HasLayer(depth) &&
          scene.GetLayer(depth).GetLayerType() == ISceneLayer::Type_FloatTexture)
      {
        return &dynamic_cast<FloatTextureSceneLayer&>(scene.GetLayer(depth));
      }
      return nullptr;
    }
  } // namespace

  GrayscaleWindowingSceneTracker::GrayscaleWindowingSceneTracker(std::weak_ptr<IViewport> viewport,
                                                                 int layerDepth,
                                                                 const PointerInput& input,
                                                                 unsigned int canvasWidth,
                                                                 unsigned int canvasHeight)
      : OneGesturePointerTracker(viewport), layerDepth_(layerDepth),
        clickX_(input.GetMainPosition().GetX()), clickY_(input.GetMainPosition().GetY()),
        active_(false), originalCenter_(0), originalWidth_(0), normalization_(0)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    // Returning here leaves active_ false, which turns OnMove and Abort into no-ops. The size
    // limit also keeps the divisor below at 3 or more: a size of 1 would divide by zero, and 0
    // would wrap around as unsigned.
    if (lock.get() == nullptr || canvasWidth < 4 || canvasHeight < 4)
    {
      return;
    }

    const FloatTextureSceneLayer* layer = GetFloatLayer(lock->GetControllerRef(), layerDepth_);
    if (layer != nullptr)
    {
      layer->GetWindowCentreWidth(originalCenter_, originalWidth_);
      float minValue, maxValue;
      layer->GetValueRange(minValue, maxValue);
      // The shorter side sets the scale: values from 0 to 1022 on an 800 x 512 canvas give 1022 /
      // 511 = 2 value units per pixel.
      normalization_ =
          (maxValue - minValue) / static_cast<float>(std::min(canvasWidth, canvasHeight) - 1);
      active_ = true;
    }
  }

  void GrayscaleWindowingSceneTracker::SetWindowing(float center, float width)
  {
    std::unique_ptr<IViewport::ILock> lock = OpenLock();
    if (lock.get() == nullptr)
    {
      return;
    }

    ViewportController& controller = lock->GetControllerRef();
    FloatTextureSceneLayer* layer = GetFloatLayer(controller, layerDepth_);
    if (layer != nullptr)
    {
      // The layer is changed before the broadcast, so an observer that reads the layer while
      // handling the message finds the new window.
      layer->SetWindowCentreWidth(center, width);
      controller.NotifyWindowingChanged(center, width);
      lock->Invalidate();
    }
  }

  void GrayscaleWindowingSceneTracker::OnMove(const PointerInput& input)
  {
    if (active_)
    {
      const float dx = static_cast<float>(input.GetMainPosition().GetX() - clickX_);
      const float dy = static_cast<float>(input.GetMainPosition().GetY() - clickY_);
      // Offsets count from the press and not from the last move, so rounding does not add up over
      // a long drag. With 2 units per pixel, centre 100 and width 400, a drag of 10 right and 20
      // up gives centre 120 and width 360; 250 up would give -100, which is held at 1.
      SetWindowing(originalCenter_ + dx * normalization_,
                   std::max(originalWidth_ + dy * normalization_, 1.0f));
    }
  }

  void GrayscaleWindowingSceneTracker::Abort()
  {
    if (active_)
    {
      // The width goes back as it was read, without the minimum of 1 that OnMove applies. An
      // inactive tracker must not get here, as its stored centre and width are just zeros.
      SetWindowing(originalCenter_, originalWidth_);
    }
  }
} // namespace VelkoraKrale
