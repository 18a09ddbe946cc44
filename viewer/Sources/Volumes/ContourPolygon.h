// One closed planar contour of a structure, in patient coordinates, and the CT slice it was
// drawn on once that slice's geometry is known.
#pragma once

#include "Geometry/BoundingBox2D.h"
#include "Geometry/PlaneGeometry.h"
#include "Geometry/Vector.h"

#include <algorithm>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class ContourPolygon
  {
  private:
    std::string sopInstanceUid_;
    bool hasSlice_;
    PlaneGeometry plane_;
    double projectionAlongNormal_;
    double sliceThickness_;
    std::vector<double> points_; // x, y, z of each point in turn
    BoundingBox2D extent_;
    double lowCorner_[3]; // the box around the points, for the quick rejection of cuts
    double highCorner_[3];

    // The range of `direction` . p over the points (through their box: it may be wider).
    void GetDepthRange(double& low, double& high, const Vector& direction) const;

    double GetDepth(const Vector& direction, size_t index) const
    {
      const double* p = &points_[3 * index];
      return direction.GetData()[0] * p[0] + direction.GetData()[1] * p[1] +
             direction.GetData()[2] * p[2];
    }

  public:
    // `sopInstanceUid` is the referenced CT instance, possibly empty.
    explicit ContourPolygon(const std::string& sopInstanceUid);

    const std::string& GetSopInstanceUid() const { return sopInstanceUid_; }

    // `coordinates` holds x, y, z of each point in turn (its size a multiple of 3, else
    // ErrorCode_ParameterOutOfRange); replaces the points, but for those within 0.1 mm along
    // every axis of the last point kept.
    void SetPoints(const std::vector<double>& coordinates);

    size_t GetPointCount() const { return points_.size() / 3; }

    // `index` below GetPointCount(), unchecked.
    Vector GetPoint(size_t index) const
    {
      return Vector(points_[3 * index], points_[3 * index + 1], points_[3 * index + 2]);
    }

    bool HasSlice() const { return hasSlice_; }

    // The referenced slice's plane; the canonical plane while HasSlice() is false.
    const PlaneGeometry& GetPlane() const { return plane_; }

    double GetProjectionAlongNormal() const { return projectionAlongNormal_; }

    double GetSliceThickness() const { return sliceThickness_; }

    // The thickness of the slab the contour stands for: its slice's, or the contours' estimated
    // spacing where that is larger (a CT whose slices leave gaps between them), or the estimate
    // alone without a slice.
    double GetSlabThickness(double estimatedThickness) const
    {
      return hasSlice_ ? std::max(sliceThickness_, estimatedThickness) : estimatedThickness;
    }

    // The points in the plane coordinates of the referenced slice (empty without one).
    const BoundingBox2D& GetExtent() const { return extent_; }

    // The slice drawn on becomes known: the points that lie off it (farther than half its
    // thickness) are logged as warnings and left out of the extent.
    void SetSlice(const PlaneGeometry& plane, double thickness);

    // Whether the contour lies in `cuttingPlane`: within half a slice of the plane's origin,
    // and a plane parallel or opposite to the contour's slice. Without a slice, the estimated
    // normal and thickness of the structure set stand for it (a zero normal lies on nothing).
    bool IsOnPlane(const PlaneGeometry& cuttingPlane, const Vector& estimatedNormal,
                   double estimatedThickness) const;

    // Appends the rectangles, in the plane coordinates of `cuttingPlane` (anchored at the world
    // origin), that the contour covers on a cutting plane across its slice: along the plane, one
    // per stretch of the plane's line inside the contour, between the points where its edges
    // cross the plane; across, one slice thick. A slice thinner than the contours' estimated
    // spacing stands for the whole step to its neighbours, since a CT whose slices leave gaps
    // between them still shows the structure whole. False, with nothing appended, when the
    // contour does not cross the plane or the plane is not across its normal.
    bool ComputeRectangles(std::vector<BoundingBox2D>& rectangles,
                           const PlaneGeometry& cuttingPlane, const Vector& estimatedNormal,
                           double estimatedThickness) const;
  };
} // namespace VelkoraKrale
