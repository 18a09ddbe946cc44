// The dose of an RT dose volume in Gy on its regular grid, read anywhere by trilinear
// interpolation between the voxel centres, for the dose-volume histograms.
#pragma once

#include "Geometry/VolumeImageGeometry.h"

#include <cstddef>
#include <vector>

namespace VelkoraKrale
{
  class DicomVolumeImage;

  class DoseGrid
  {
  private:
    double origin_[3];  // centre of voxel (0, 0, 0), patient coordinates
    double axes_[3][3]; // unit vectors along the columns, the rows and the slices
    double spacing_[3];
    size_t size_[3];
    std::vector<float> values_; // column fastest, then row, then slice
    float maximum_;

    void SetGeometry(const VolumeImageGeometry& geometry);

  public:
    // `values` in Gy, column fastest, then row, then slice: width x height x depth of them, else
    // ErrorCode_ParameterOutOfRange.
    DoseGrid(const VolumeImageGeometry& geometry, std::vector<float> values);

    // The voxels of a loaded dose volume with its dose grid scaling (and rescale) applied.
    // ErrorCode_BadSequenceOfCalls without geometry or DICOM parameters.
    explicit DoseGrid(const DicomVolumeImage& volume);

    size_t GetSize(size_t axis) const { return size_[axis]; }

    double GetSpacing(size_t axis) const { return spacing_[axis]; }

    // The largest voxel value (0 for an empty grid): no interpolated dose exceeds it.
    float GetMaximum() const { return maximum_; }

    size_t GetByteSize() const { return values_.size() * sizeof(float); }

    // Continuous voxel coordinates of a patient point: voxel centres at integers.
    void ToVoxel(double (&voxel)[3], const double (&point)[3]) const;

    // How the voxel coordinates move for one millimetre along a patient direction.
    void ToVoxelStep(double (&step)[3], const double (&direction)[3]) const;

    // Whether voxel coordinates fall into the grid's voxels (within half a voxel of the outer
    // centres); outside them the dose is 0.
    bool IsInside(const double (&voxel)[3]) const;

    // The trilinear interpolation of the voxel centres around continuous voxel coordinates;
    // beyond the outer centres, the value of the nearest ones (the outer half voxels).
    double Interpolate(const double (&voxel)[3]) const;
  };
} // namespace VelkoraKrale
