// Where another view's cutting plane crosses a view: the segment of their intersection inside the
// view's content, in the view's scene coordinates (x = axis X . p, y = axis Y . p).
#pragma once

#include "Geometry/BoundingBox2D.h"
#include "Geometry/PlaneGeometry.h"

namespace VelkoraKrale
{
  class CrossReferenceLine
  {
  private:
    double x1_;
    double y1_;
    double x2_;
    double y2_;

  public:
    CrossReferenceLine() : x1_(0), y1_(0), x2_(0), y2_(0) {}

    // False (target untouched) when the planes are parallel, when the line misses `extent` or
    // when `extent` is empty. The segment runs between the line's two extreme points in
    // `extent`, ends included.
    static bool Compute(CrossReferenceLine& target, const PlaneGeometry& shown,
                        const PlaneGeometry& other, const BoundingBox2D& extent);

    double GetX1() const { return x1_; }

    double GetY1() const { return y1_; }

    double GetX2() const { return x2_; }

    double GetY2() const { return y2_; }
  };
} // namespace VelkoraKrale
