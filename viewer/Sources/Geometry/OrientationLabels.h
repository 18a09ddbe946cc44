// The letters at the edges of a view (R/L, A/P, H/F): the patient directions that the view's
// screen axes point to, in the patient coordinates of DICOM (x to the patient's left, y to the
// back, z to the head).
#pragma once

#include "Geometry/PlaneGeometry.h"

#include <string>

namespace VelkoraKrale
{
  class OrientationLabels
  {
  private:
    std::string left_;
    std::string right_;
    std::string top_;
    std::string bottom_;

  public:
    // A patient axis shows in a label when the direction leans along it by at least this much
    // (the cosine of about 75 degrees): an oblique direction gets two or three letters, the
    // strongest first.
    static constexpr double MINIMUM_COMPONENT = 0.25;

    // The letters of `direction` (any length, not zero): "L" for (1, 0, 0), "RA" for a direction
    // mostly to the right and somewhat to the front. Empty for a zero direction.
    static std::string GetLetters(const Vector& direction);

    // The edges of a view of `plane` drawn with its axis X to the right of the screen and its
    // axis Y downwards.
    explicit OrientationLabels(const PlaneGeometry& plane);

    const std::string& GetLeft() const { return left_; }

    const std::string& GetRight() const { return right_; }

    const std::string& GetTop() const { return top_; }

    const std::string& GetBottom() const { return bottom_; }
  };
} // namespace VelkoraKrale
