// An axis-aligned 2D extent.
#include "Geometry/BoundingBox2D.h"

#include <algorithm>

namespace VelkoraKrale
{
  namespace
  {
    // Ten times the double-precision epsilon.
    const double EmptinessTolerance = 2.220446049250313e-15;
  } // namespace

  BoundingBox2D::BoundingBox2D()
  {
    Clear();
  }

  BoundingBox2D::BoundingBox2D(double x1, double y1, double x2, double y2)
      : empty_(false), x1_(std::min(x1, x2)), y1_(std::min(y1, y2)), x2_(std::max(x1, x2)),
        y2_(std::max(y1, y2))
  {
  }

  void BoundingBox2D::Clear()
  {
    empty_ = true;
    x1_ = 0;
    y1_ = 0;
    x2_ = 0;
    y2_ = 0;
  }

  void BoundingBox2D::AddPoint(double x, double y)
  {
    // The flag, not the bounds, tells whether a point has come in. Widening the zeros of an empty
    // extent would pull in the origin: a first point at x = 5 would give 0 to 5 instead of 5 to 5.
    if (empty_)
    {
      empty_ = false;
      x1_ = x;
      x2_ = x;
      y1_ = y;
      y2_ = y;
    }
    else
    {
      x1_ = std::min(x1_, x);
      y1_ = std::min(y1_, y);
      x2_ = std::max(x2_, x);
      y2_ = std::max(y2_, y);
    }
  }

  void BoundingBox2D::Union(const BoundingBox2D& other)
  {
    // Two opposite corners carry all four bounds. The flag is read rather than IsEmpty(), which
    // would also drop extents without area.
    if (!other.empty_)
    {
      AddPoint(other.x1_, other.y1_);
      AddPoint(other.x2_, other.y2_);
    }
  }

  bool BoundingBox2D::IsEmpty() const
  {
    // An extent from (3, 0) to (3, 10) counts as empty here although it has points.
    return empty_ || x2_ <= x1_ + EmptinessTolerance || y2_ <= y1_ + EmptinessTolerance;
  }
} // namespace VelkoraKrale
