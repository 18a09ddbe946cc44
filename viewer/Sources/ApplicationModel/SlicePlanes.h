// The cutting planes of one view: one per CT slice along the view's projection, and the one the
// view shows.
#pragma once

#include "Geometry/PlaneGeometry.h"
#include "Geometry/ProjectionAxis.h"

#include <string>
#include <vector>

namespace VelkoraKrale
{
  class VolumeImageGeometry;

  class SlicePlanes
  {
  private:
    ProjectionAxis projection_;
    std::vector<PlaneGeometry> planes_;
    unsigned int current_;

  public:
    explicit SlicePlanes(ProjectionAxis projection);

    ProjectionAxis GetProjection() const { return projection_; }

    // One plane per slice of `geometry` along the projection, the middle one current (none for
    // a geometry without slices). The coronal and sagittal planes are turned so that their Y
    // axis points to the patient's feet: the head is at the top of the canvas whatever the
    // patient position.
    void Load(const VolumeImageGeometry& geometry);

    bool IsEmpty() const { return planes_.empty(); }

    size_t GetCount() const { return planes_.size(); }

    unsigned int GetCurrentIndex() const { return current_; }

    bool HasCurrent() const { return current_ < planes_.size(); }

    // ErrorCode_BadSequenceOfCalls without planes.
    const PlaneGeometry& GetCurrent() const;

    // The index `step` slices away from the current one, clamped to the planes; ErrorCode_
    // BadSequenceOfCalls without planes.
    unsigned int GetIndexAfter(int step) const;

    // ErrorCode_ParameterOutOfRange past the last plane.
    void SetCurrentIndex(unsigned int index);

    // The index of the plane nearest `point` (patient coordinates) along the planes' normal: the
    // slice a click in another view makes current. ErrorCode_BadSequenceOfCalls without planes.
    unsigned int FindNearestIndex(const Vector& point) const;

    // "61 / 120 (z = -12.5 mm)": the current slice and where it lies along the patient axis
    // that the projection looks along; empty without planes.
    std::string DescribeCurrent() const;
  };
} // namespace VelkoraKrale
