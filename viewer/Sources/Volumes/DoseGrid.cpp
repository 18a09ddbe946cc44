// The dose grid in Gy and its trilinear interpolation.
#include "Volumes/DoseGrid.h"

#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/DicomVolumeImage.h"

#include "Core/VelkoraException.h"
#include "Images/ImageAccessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkoraKrale
{
  namespace
  {
    // The lower centre of the interpolation along one axis and the weight of the upper one.
    inline void Locate(size_t& index, double& weight, double coordinate, size_t size)
    {
      if (size < 2 || coordinate <= 0)
      {
        index = 0;
        weight = 0;
        return;
      }
      const double last = static_cast<double>(size - 1);
      if (coordinate >= last)
      {
        index = size - 2;
        weight = 1;
        return;
      }
      index = static_cast<size_t>(coordinate);
      weight = coordinate - static_cast<double>(index);
    }
  } // namespace

  void DoseGrid::SetGeometry(const VolumeImageGeometry& geometry)
  {
    const PlaneGeometry& plane = geometry.GetAxialPlane();
    const Vector size = geometry.GetVoxelSize(ProjectionAxis_Axial);
    const Vector* axes[3] = {&plane.GetAxisX(), &plane.GetAxisY(), &plane.GetNormal()};
    for (size_t i = 0; i < 3; i++)
    {
      origin_[i] = plane.GetOrigin()[i];
      spacing_[i] = size[i];
      for (size_t j = 0; j < 3; j++)
      {
        axes_[i][j] = (*axes[i])[j];
      }
    }
    size_[0] = geometry.GetWidth();
    size_[1] = geometry.GetHeight();
    size_[2] = geometry.GetDepth();
  }

  DoseGrid::DoseGrid(const VolumeImageGeometry& geometry, std::vector<float> values)
      : values_(std::move(values)), maximum_(0)
  {
    SetGeometry(geometry);
    if (values_.size() != size_[0] * size_[1] * size_[2])
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    for (float value : values_)
    {
      maximum_ = std::max(maximum_, value);
    }
  }

  DoseGrid::DoseGrid(const DicomVolumeImage& volume) : maximum_(0)
  {
    if (!volume.HasGeometry() || !volume.HasDicomParameters())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    SetGeometry(volume.GetGeometry());
    values_.resize(size_[0] * size_[1] * size_[2]);
    const DicomInstanceParameters& parameters = volume.GetDicomParameters();
    for (size_t z = 0; z < size_[2]; z++)
    {
      Velkora::ImageAccessor slice;
      volume.GetPixelData().GetAxialSliceAccessor(slice, static_cast<unsigned int>(z));
      const std::unique_ptr<Velkora::Image> doses = parameters.ConvertToFloat(slice);
      for (size_t y = 0; y < size_[1]; y++)
      {
        const float* row = static_cast<const float*>(doses->GetConstRow(static_cast<unsigned>(y)));
        float* target = &values_[(z * size_[1] + y) * size_[0]];
        std::memcpy(target, row, size_[0] * sizeof(float));
      }
    }
    for (float value : values_)
    {
      maximum_ = std::max(maximum_, value);
    }
  }

  void DoseGrid::ToVoxel(double (&voxel)[3], const double (&point)[3]) const
  {
    const double d[3] = {point[0] - origin_[0], point[1] - origin_[1], point[2] - origin_[2]};
    for (size_t i = 0; i < 3; i++)
    {
      voxel[i] = (d[0] * axes_[i][0] + d[1] * axes_[i][1] + d[2] * axes_[i][2]) / spacing_[i];
    }
  }

  void DoseGrid::ToVoxelStep(double (&step)[3], const double (&direction)[3]) const
  {
    for (size_t i = 0; i < 3; i++)
    {
      step[i] =
          (direction[0] * axes_[i][0] + direction[1] * axes_[i][1] + direction[2] * axes_[i][2]) /
          spacing_[i];
    }
  }

  bool DoseGrid::IsInside(const double (&voxel)[3]) const
  {
    for (size_t i = 0; i < 3; i++)
    {
      if (!(voxel[i] >= -0.5 && voxel[i] <= static_cast<double>(size_[i]) - 0.5))
      {
        return false;
      }
    }
    return true;
  }

  double DoseGrid::Interpolate(const double (&voxel)[3]) const
  {
    if (values_.empty())
    {
      return 0;
    }
    size_t i = 0;
    size_t j = 0;
    size_t k = 0;
    double fx = 0;
    double fy = 0;
    double fz = 0;
    Locate(i, fx, voxel[0], size_[0]);
    Locate(j, fy, voxel[1], size_[1]);
    Locate(k, fz, voxel[2], size_[2]);
    // A single voxel along an axis has no upper neighbour: its weight is then 0.
    const size_t dx = size_[0] > 1 ? 1 : 0;
    const size_t dy = size_[1] > 1 ? size_[0] : 0;
    const size_t dz = size_[2] > 1 ? size_[0] * size_[1] : 0;
    const float* p = &values_[(k * size_[1] + j) * size_[0] + i];
    const double c00 = p[0] + fx * (p[dx] - p[0]);
    const double c10 = p[dy] + fx * (p[dy + dx] - p[dy]);
    const double c01 = p[dz] + fx * (p[dz + dx] - p[dz]);
    const double c11 = p[dz + dy] + fx * (p[dz + dy + dx] - p[dz + dy]);
    const double c0 = c00 + fy * (c10 - c00);
    const double c1 = c01 + fy * (c11 - c01);
    return c0 + fz * (c1 - c0);
  }
} // namespace VelkoraKrale
