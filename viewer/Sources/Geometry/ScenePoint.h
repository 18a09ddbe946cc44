// A point of a 2D scene, in scene coordinates (or in canvas coordinates for pointer input).
#pragma once

#include "Geometry/AffineTransform2D.h"

namespace VelkoraKrale
{
  class ScenePoint
  {
  private:
    double x_;
    double y_;

  public:
    ScenePoint() : x_(0), y_(0) {}

    ScenePoint(double x, double y) : x_(x), y_(y) {}

    double GetX() const { return x_; }

    double GetY() const { return y_; }

    // ErrorCode_InternalError as AffineTransform2D::Apply.
    ScenePoint Apply(const AffineTransform2D& transform) const
    {
      double x = x_;
      double y = y_;
      transform.Apply(x, y);
      return ScenePoint(x, y);
    }
  };
} // namespace VelkoraKrale
