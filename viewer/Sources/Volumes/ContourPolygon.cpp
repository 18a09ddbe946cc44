// One contour of a structure and its placement on a cutting plane.
#include "Volumes/ContourPolygon.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace VelkoraKrale
{
  namespace
  {
    // In mm, along any axis.
    const double MINIMUM_POINT_DISTANCE = 0.1;
  } // namespace

  ContourPolygon::ContourPolygon(const std::string& sopInstanceUid)
      : sopInstanceUid_(sopInstanceUid), hasSlice_(false), projectionAlongNormal_(0),
        sliceThickness_(0), lowCorner_{0, 0, 0}, highCorner_{0, 0, 0}
  {
  }

  void ContourPolygon::SetPoints(const std::vector<double>& coordinates)
  {
    if (coordinates.size() % 3 != 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    for (size_t axis = 0; axis < 3; axis++)
    {
      lowCorner_[axis] = coordinates.empty() ? 0 : coordinates[axis];
      highCorner_[axis] = lowCorner_[axis];
      for (size_t i = axis; i < coordinates.size(); i += 3)
      {
        lowCorner_[axis] = std::min(lowCorner_[axis], coordinates[i]);
        highCorner_[axis] = std::max(highCorner_[axis], coordinates[i]);
      }
    }

    // A point closer than a tenth of a typical CT pixel to the last one kept adds nothing that
    // shows, but a contour of 200,000 such points would weigh on every cut of every view.
    points_.clear();
    points_.reserve(coordinates.size());
    for (size_t i = 0; i < coordinates.size(); i += 3)
    {
      const size_t last = points_.size();
      if (last == 0 || std::abs(coordinates[i] - points_[last - 3]) >= MINIMUM_POINT_DISTANCE ||
          std::abs(coordinates[i + 1] - points_[last - 2]) >= MINIMUM_POINT_DISTANCE ||
          std::abs(coordinates[i + 2] - points_[last - 1]) >= MINIMUM_POINT_DISTANCE)
      {
        points_.insert(points_.end(), coordinates.begin() + i, coordinates.begin() + i + 3);
      }
    }
  }

  void ContourPolygon::GetDepthRange(double& low, double& high, const Vector& direction) const
  {
    low = 0;
    high = 0;
    for (size_t axis = 0; axis < 3; axis++)
    {
      const double component = direction[axis];
      low += component * (component > 0 ? lowCorner_[axis] : highCorner_[axis]);
      high += component * (component > 0 ? highCorner_[axis] : lowCorner_[axis]);
    }
  }

  void ContourPolygon::SetSlice(const PlaneGeometry& plane, double thickness)
  {
    hasSlice_ = true;
    plane_ = plane;
    sliceThickness_ = thickness;
    projectionAlongNormal_ = VectorMath::DotProduct(plane.GetNormal(), plane.GetOrigin());

    extent_.Clear();
    const double tolerance = thickness / 2.0;
    for (size_t i = 0; i < GetPointCount(); i++)
    {
      const Vector point = GetPoint(i);
      const double magnitude = VectorMath::DotProduct(plane.GetNormal(), point);
      if (std::fabs(magnitude - projectionAlongNormal_) <= tolerance)
      {
        double x = 0;
        double y = 0;
        plane.ProjectToPlane(x, y, point);
        extent_.AddPoint(x, y);
      }
      else
      {
        LOG(WARNING) << "This RT-STRUCT contains a point that is off the "
                     << "slice of its instance | "
                     << "magnitude = " << magnitude << " | "
                     << "projectionAlongNormal_ = " << projectionAlongNormal_ << " | "
                     << "tolerance (sliceThickness_ / 2.0) = " << tolerance;
      }
    }
  }

  bool ContourPolygon::IsOnPlane(const PlaneGeometry& cuttingPlane, const Vector& estimatedNormal,
                                 double estimatedThickness) const
  {
    if (points_.empty())
    {
      return false;
    }

    const Vector& normal = hasSlice_ ? plane_.GetNormal() : estimatedNormal;
    bool isOpposite = false;
    if (!SpatialToolbox::IsParallelOrOpposite(isOpposite, cuttingPlane.GetNormal(), normal))
    {
      return false;
    }
    const double depth = VectorMath::DotProduct(cuttingPlane.GetOrigin(), normal);
    const double reference =
        hasSlice_ ? projectionAlongNormal_ : VectorMath::DotProduct(GetPoint(0), normal);
    const double thickness = hasSlice_ ? sliceThickness_ : estimatedThickness;
    return std::fabs(depth - reference) <= thickness / 2.0;
  }

  bool ContourPolygon::ComputeRectangles(std::vector<BoundingBox2D>& rectangles,
                                         const PlaneGeometry& cuttingPlane,
                                         const Vector& estimatedNormal,
                                         double estimatedThickness) const
  {
    const size_t count = GetPointCount();
    if (count < 2)
    {
      return false;
    }

    const Vector& normal = hasSlice_ ? plane_.GetNormal() : estimatedNormal;
    const double thickness = GetSlabThickness(estimatedThickness);
    bool isOpposite = false;
    const bool alongX =
        SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, cuttingPlane.GetAxisX());
    if (!alongX &&
        !SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, cuttingPlane.GetAxisY()))
    {
      return false;
    }

    // An edge crosses the plane when its ends lie on both sides of it, a point on the plane
    // counting as above: so an edge that ends exactly on the plane is not lost, as a strict
    // test of both ends would lose it, and a vertex that only touches the plane gives two
    // crossings at one point or none. Most contours lie wholly on one side: their box says so.
    const Vector& planeNormal = cuttingPlane.GetNormal();
    const double depth = VectorMath::DotProduct(planeNormal, cuttingPlane.GetOrigin());
    double low = 0;
    double high = 0;
    GetDepthRange(low, high, planeNormal);
    if (low >= depth || high < depth)
    {
      return false;
    }

    // Where each crossing edge meets the plane, in plane coordinates.
    std::vector<std::pair<double, double>> crossings;
    size_t previous = count - 1;
    double previousDepth = GetDepth(planeNormal, previous);
    for (size_t current = 0; current < count; previous = current, current++)
    {
      const double currentDepth = GetDepth(planeNormal, current);
      if ((previousDepth < depth) != (currentDepth < depth))
      {
        const double t = (depth - previousDepth) / (currentDepth - previousDepth);
        const Vector a = GetPoint(previous);
        double x = 0;
        double y = 0;
        cuttingPlane.ProjectToPlane(x, y, a + (GetPoint(current) - a) * t);
        // Coordinates near the limits of a double can make the crossing no number, which
        // would leave the sort below without an order.
        if (std::isfinite(x) && std::isfinite(y))
        {
          crossings.emplace_back(x, y);
        }
      }
      previousDepth = currentDepth;
    }

    // Along the plane's line, the contour's inside lies between the first crossing and the
    // second, the third and the fourth, and so on: the span from the first crossing to the last
    // would also cover the gaps of a concave contour or the hole of a keyhole contour. A closed
    // contour crosses an even number of times.
    std::sort(crossings.begin(), crossings.end(),
              [alongX](const std::pair<double, double>& a, const std::pair<double, double>& b)
              { return alongX ? a.second < b.second : a.first < b.first; });
    const size_t before = rectangles.size();
    const double half = thickness / 2.0; // one slice thick, across the contour's plane
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
    {
      BoundingBox2D box;
      box.AddPoint(crossings[i].first, crossings[i].second);
      box.AddPoint(crossings[i + 1].first, crossings[i + 1].second);
      if (alongX && box.GetHeight() > 0)
      {
        rectangles.push_back(
            BoundingBox2D(box.GetX1() - half, box.GetY1(), box.GetX2() + half, box.GetY2()));
      }
      else if (!alongX && box.GetWidth() > 0)
      {
        rectangles.push_back(
            BoundingBox2D(box.GetX1(), box.GetY1() - half, box.GetX2(), box.GetY2() + half));
      }
    }
    return rectangles.size() > before;
  }
} // namespace VelkoraKrale
