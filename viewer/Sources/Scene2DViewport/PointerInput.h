// One pointer event in canvas coordinates (origin at the canvas centre, y downward).
#pragma once

#include "Geometry/ScenePoint.h"
#include "KraleEnumerations.h"

#include <vector>

namespace VelkoraKrale
{
  class PointerInput
  {
  private:
    PointerButton button_;
    std::vector<ScenePoint> positions_; // The mouse gives one, the main position
    bool altModifier_;
    bool controlModifier_;
    bool shiftModifier_;

  public:
    PointerInput()
        : button_(PointerButton_None), altModifier_(false), controlModifier_(false),
          shiftModifier_(false)
    {
    }

    PointerInput(PointerButton button, const ScenePoint& position)
        : button_(button), positions_(1, position), altModifier_(false), controlModifier_(false),
          shiftModifier_(false)
    {
    }

    // A browser mouse event: `domButton` is the DOM's button number (0 left, 1 middle, 2 right,
    // anything else none), (targetX, targetY) its position relative to the canvas element, whose
    // drawing buffer is canvasWidth x canvasHeight. The position becomes canvas coordinates of the
    // centre of that pixel.
    static PointerInput FromMouseEvent(int domButton, double targetX, double targetY,
                                       unsigned int canvasWidth, unsigned int canvasHeight,
                                       bool alt, bool control, bool shift);

    PointerButton GetMouseButton() const { return button_; }

    void SetMouseButton(PointerButton button) { button_ = button; }

    void AddPosition(const ScenePoint& position) { positions_.push_back(position); }

    size_t GetPositionsCount() const { return positions_.size(); }

    // ErrorCode_BadSequenceOfCalls without any position.
    const ScenePoint& GetMainPosition() const;

    void SetAltModifier(bool value) { altModifier_ = value; }

    void SetControlModifier(bool value) { controlModifier_ = value; }

    void SetShiftModifier(bool value) { shiftModifier_ = value; }

    bool IsAltModifier() const { return altModifier_; }

    bool IsControlModifier() const { return controlModifier_; }

    bool IsShiftModifier() const { return shiftModifier_; }
  };
} // namespace VelkoraKrale
