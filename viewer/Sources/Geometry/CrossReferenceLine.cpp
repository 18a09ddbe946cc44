// Where another view's plane crosses a view, clipped to its content.
#include "Geometry/CrossReferenceLine.h"

#include "Geometry/VectorMath.h"

#include <cmath>
#include <utility>
#include <vector>

namespace VelkoraKrale
{
  bool CrossReferenceLine::Compute(CrossReferenceLine& target, const PlaneGeometry& shown,
                                   const PlaneGeometry& other, const BoundingBox2D& extent)
  {
    if (extent.IsEmpty())
    {
      return false;
    }

    // A point of the shown plane at scene (x, y) is x X + y Y + h N; it lies in the other plane
    // (normal M through q) when a x + b y = c.
    const Vector& normal = other.GetNormal();
    const double h = shown.DistanceAlongNormal(shown.GetOrigin());
    const double a = VectorMath::DotProduct(normal, shown.GetAxisX());
    const double b = VectorMath::DotProduct(normal, shown.GetAxisY());
    const double c = other.DistanceAlongNormal(other.GetOrigin()) -
                     h * VectorMath::DotProduct(normal, shown.GetNormal());
    const double EPSILON = 1e-9;
    if (std::fabs(a) < EPSILON && std::fabs(b) < EPSILON)
    {
      return false;
    }

    // Where the line meets the edges of the extent, then the two points farthest apart.
    const double margin = 1e-6 * (extent.GetWidth() + extent.GetHeight());
    std::vector<std::pair<double, double>> points;
    if (std::fabs(b) >= EPSILON)
    {
      for (double x : {extent.GetX1(), extent.GetX2()})
      {
        const double y = (c - a * x) / b;
        if (y >= extent.GetY1() - margin && y <= extent.GetY2() + margin)
        {
          points.emplace_back(x, y);
        }
      }
    }
    if (std::fabs(a) >= EPSILON)
    {
      for (double y : {extent.GetY1(), extent.GetY2()})
      {
        const double x = (c - b * y) / a;
        if (x >= extent.GetX1() - margin && x <= extent.GetX2() + margin)
        {
          points.emplace_back(x, y);
        }
      }
    }

    double longest = -1;
    for (size_t i = 0; i < points.size(); i++)
    {
      for (size_t j = i + 1; j < points.size(); j++)
      {
        const double dx = points[j].first - points[i].first;
        const double dy = points[j].second - points[i].second;
        if (dx * dx + dy * dy > longest)
        {
          longest = dx * dx + dy * dy;
          target.x1_ = points[i].first;
          target.y1_ = points[i].second;
          target.x2_ = points[j].first;
          target.y2_ = points[j].second;
        }
      }
    }
    return longest >= 0;
  }
} // namespace VelkoraKrale
