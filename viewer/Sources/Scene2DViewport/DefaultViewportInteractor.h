// The interactor of every canvas: each mouse button starts the drag it is configured for.
#pragma once

#include "Scene2DViewport/IViewportInteractor.h"

#include "KraleEnumerations.h"

namespace VelkoraKrale
{
  class DefaultViewportInteractor : public IViewportInteractor
  {
  private:
    int windowingLayer_;
    DragAction leftButtonAction_;
    DragAction middleButtonAction_;
    DragAction rightButtonAction_;

  public:
    // Left: windowing of the layer at depth 0; middle: pan; right: zoom.
    DefaultViewportInteractor();

    void SetWindowingLayer(int depth) { windowingLayer_ = depth; }

    void SetLeftButtonAction(DragAction action) { leftButtonAction_ = action; }

    void SetMiddleButtonAction(DragAction action) { middleButtonAction_ = action; }

    void SetRightButtonAction(DragAction action) { rightButtonAction_ = action; }

    // None for PointerButton_None, DragAction_None and a windowing drag without float texture at
    // the windowing depth; ErrorCode_ParameterOutOfRange for an action without tracker here.
    virtual std::shared_ptr<IFlexiblePointerTracker>
    CreateTracker(std::weak_ptr<IViewport> viewport, const ViewportController& controller,
                  const PointerInput& input, unsigned int canvasWidth,
                  unsigned int canvasHeight) override;

    virtual bool HasMouseHover() const override { return false; }

    // ErrorCode_InternalError: there is no hover here.
    virtual void HandleMouseHover(IViewport& viewport, const PointerInput& input) override;
  };
} // namespace VelkoraKrale
