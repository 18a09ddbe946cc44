// The cutting planes of one view.
#include "ApplicationModel/SlicePlanes.h"

#include "Geometry/VolumeImageGeometry.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VelkoraKrale
{
  SlicePlanes::SlicePlanes(ProjectionAxis projection) : projection_(projection), current_(0) {}

  void SlicePlanes::Load(const VolumeImageGeometry& geometry)
  {
    const unsigned int depth = geometry.GetSliceCount(projection_);
    current_ = depth / 2;
    planes_.clear();
    planes_.reserve(depth);
    for (unsigned int z = 0; z < depth; z++)
    {
      PlaneGeometry plane = geometry.GetSlicePlane(projection_, z);
      // The coronal and sagittal planes run down against the axial slices' normal, which points
      // to the feet in a series stored feet first: turned, their Y axis points to the feet
      // (patient -z).
      if (projection_ != ProjectionAxis_Axial && plane.GetAxisY()[2] > 0)
      {
        plane = PlaneGeometry(plane.GetOrigin(), plane.GetAxisX(), -plane.GetAxisY());
      }
      planes_.push_back(plane);
    }
  }

  const PlaneGeometry& SlicePlanes::GetCurrent() const
  {
    if (!HasCurrent())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return planes_[current_];
  }

  unsigned int SlicePlanes::GetIndexAfter(int step) const
  {
    if (planes_.empty())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    // current_ is unsigned: clamp in signed arithmetic.
    const long last = static_cast<long>(planes_.size()) - 1;
    return static_cast<unsigned int>(
        std::min(last, std::max(0L, static_cast<long>(current_) + step)));
  }

  void SlicePlanes::SetCurrentIndex(unsigned int index)
  {
    if (index >= planes_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    current_ = index;
  }

  unsigned int SlicePlanes::FindNearestIndex(const Vector& point) const
  {
    if (planes_.empty())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    unsigned int nearest = 0;
    double nearestDistance = 0;
    for (size_t z = 0; z < planes_.size(); z++)
    {
      // The planes are parallel: the distance along their normal.
      const double distance = std::fabs(planes_[z].DistanceAlongNormal(point) -
                                        planes_[z].DistanceAlongNormal(planes_[z].GetOrigin()));
      if (z == 0 || distance < nearestDistance)
      {
        nearest = static_cast<unsigned int>(z);
        nearestDistance = distance;
      }
    }
    return nearest;
  }

  std::string SlicePlanes::DescribeCurrent() const
  {
    if (!HasCurrent())
    {
      return "";
    }
    // The patient axis each projection's slices move along.
    static const char* const AXES[] = {"z", "y", "x"};
    static const unsigned int COMPONENTS[] = {2, 1, 0};
    const double position = planes_[current_].GetOrigin()[COMPONENTS[projection_]];
    char text[96];
    snprintf(text, sizeof(text), "%u / %u (%s = %.1f mm)", current_ + 1,
             static_cast<unsigned int>(planes_.size()), AXES[projection_], position);
    return text;
  }
} // namespace VelkoraKrale
