// The geometry of a voxel volume and its three projections.
#include "Geometry/VolumeImageGeometry.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    void CheckAxis(ProjectionAxis axis)
    {
      if (axis != ProjectionAxis_Axial && axis != ProjectionAxis_Coronal &&
          axis != ProjectionAxis_Sagittal)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
    }
  } // namespace

  void VolumeImageGeometry::Invalidate()
  {
    const double vx = voxelDimensions_[0];
    const double vy = voxelDimensions_[1];
    const double vz = voxelDimensions_[2];
    const Vector& normal = axial_.GetNormal();

    // The centre of the first voxel of the last slice: coronal and sagittal rows run from the
    // last slice to the first, as the stored slices do.
    Vector p = axial_.GetOrigin();
    if (depth_ > 0)
    {
      p += (static_cast<double>(depth_) - 1.0) * vz * normal;
    }
    // An accepted orientation may be a little off unit length; its normal, one of the axes
    // below, is rescaled so that the derived planes pass their own validation.
    Vector down = -normal;
    VectorMath::Normalize(down);
    coronal_ = PlaneGeometry(p, axial_.GetAxisX(), down);
    sagittal_ = PlaneGeometry(p, axial_.GetAxisY(), down);

    const Vector origin = axial_.MapToWorld(-vx / 2.0, -vy / 2.0) - (vz / 2.0) * normal;
    LOG(TRACE) << "VolumeImageGeometry::Invalidate() origin = " << origin[0] << "," << origin[1]
               << "," << origin[2] << " | width_ = " << width_ << " | height_ = " << height_
               << " | depth_ = " << depth_;

    // The edges of the voxel box are the columns of the linear part, so that the map holds for
    // every orientation of the axial plane, axes permuted against the patient's included. For
    // a volume along the patient axes this is the diagonal scaling by the box's size.
    Vector edgeX = axial_.GetAxisX();
    Vector edgeY = axial_.GetAxisY();
    Vector edgeZ = normal;
    if (width_ != 0 && height_ != 0 && depth_ != 0)
    {
      edgeX *= vx * static_cast<double>(width_);
      edgeY *= vy * static_cast<double>(height_);
      edgeZ *= vz * static_cast<double>(depth_);
    }
    Matrix linear = VectorMath::IdentityMatrix(4);
    for (size_t row = 0; row < 3; row++)
    {
      linear(row, 0) = edgeX[row];
      linear(row, 1) = edgeY[row];
      linear(row, 2) = edgeZ[row];
    }
    transform_ = VectorMath::Product(
        SpatialToolbox::CreateTranslationMatrix(origin[0], origin[1], origin[2]), linear);
    VectorMath::InvertMatrix(transformInverse_, transform_);
  }

  VolumeImageGeometry::VolumeImageGeometry()
      : width_(0), height_(0), depth_(0), voxelDimensions_(1, 1, 1)
  {
    Invalidate();
  }

  void VolumeImageGeometry::SetVoxelCounts(uint32_t width, uint32_t height, uint32_t depth)
  {
    width_ = width;
    height_ = height;
    depth_ = depth;
    Invalidate();
  }

  void VolumeImageGeometry::SetAxialPlane(const PlaneGeometry& plane)
  {
    axial_ = plane;
    Invalidate();
  }

  void VolumeImageGeometry::SetVoxelSize(double x, double y, double z)
  {
    // The negated test also refuses NaN.
    if (!(x > 0 && y > 0 && z > 0))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "Voxel sizes must be positive", false);
    }
    voxelDimensions_ = Vector(x, y, z);
    Invalidate();
  }

  const PlaneGeometry& VolumeImageGeometry::GetProjectionPlane(ProjectionAxis axis) const
  {
    CheckAxis(axis);
    switch (axis)
    {
    case ProjectionAxis_Coronal:
      return coronal_;
    case ProjectionAxis_Sagittal:
      return sagittal_;
    default:
      return axial_;
    }
  }

  Vector VolumeImageGeometry::GetVoxelSize(ProjectionAxis axis) const
  {
    CheckAxis(axis);
    const double vx = voxelDimensions_[0];
    const double vy = voxelDimensions_[1];
    const double vz = voxelDimensions_[2];
    switch (axis)
    {
    case ProjectionAxis_Coronal:
      return Vector(vx, vz, vy);
    case ProjectionAxis_Sagittal:
      return Vector(vy, vz, vx);
    default:
      return Vector(vx, vy, vz);
    }
  }

  uint32_t VolumeImageGeometry::GetSliceCount(ProjectionAxis axis) const
  {
    CheckAxis(axis);
    switch (axis)
    {
    case ProjectionAxis_Coronal:
      return height_;
    case ProjectionAxis_Sagittal:
      return width_;
    default:
      return depth_;
    }
  }

  PlaneGeometry VolumeImageGeometry::GetSlicePlane(ProjectionAxis axis, uint32_t index) const
  {
    if (index >= GetSliceCount(axis))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    PlaneGeometry plane = GetProjectionPlane(axis);
    const double step = static_cast<double>(index) * GetVoxelSize(axis)[2];
    // The sagittal normal is -axis X of the axial plane: its slices advance against it, so
    // that sagittal index i is column i of the axial slices.
    const double sign = (axis == ProjectionAxis_Sagittal ? -1.0 : 1.0);
    plane.SetOrigin(plane.GetOrigin() + (sign * step) * plane.GetNormal());
    return plane;
  }

  bool VolumeImageGeometry::LocateSlice(ProjectionAxis& axis, uint32_t& index,
                                        const PlaneGeometry& cuttingPlane) const
  {
    const ProjectionAxis candidates[] = {ProjectionAxis_Axial, ProjectionAxis_Coronal,
                                         ProjectionAxis_Sagittal};
    bool found = false;
    for (ProjectionAxis candidate : candidates)
    {
      bool isOpposite = false;
      if (SpatialToolbox::IsParallelOrOpposite(isOpposite, cuttingPlane.GetNormal(),
                                               GetProjectionPlane(candidate).GetNormal()))
      {
        axis = candidate;
        found = true;
        break;
      }
    }
    if (!found)
    {
      return false;
    }

    // The voxel coordinate of the cutting plane's origin along the projection's normal,
    // counted in slices from the outer corner of voxel (0, 0, 0). This is the world-to-voxel
    // map row by row, written out so that a plane exactly on a slice boundary lands on it
    // without the rounding of a general matrix inverse.
    const Vector corner(transform_(0, 3), transform_(1, 3), transform_(2, 3));
    const Vector relative = cuttingPlane.GetOrigin() - corner;
    double f = 0;
    uint32_t n = 0;
    switch (axis)
    {
    case ProjectionAxis_Coronal:
      f = VectorMath::DotProduct(relative, axial_.GetAxisY()) / voxelDimensions_[1];
      n = height_;
      break;
    case ProjectionAxis_Sagittal:
      f = VectorMath::DotProduct(relative, axial_.GetAxisX()) / voxelDimensions_[0];
      n = width_;
      break;
    default:
      f = VectorMath::DotProduct(relative, axial_.GetNormal()) / voxelDimensions_[2];
      n = depth_;
      break;
    }

    if (!(f >= 0) || f >= static_cast<double>(n))
    {
      return false;
    }
    index = static_cast<uint32_t>(std::floor(f));
    return true;
  }
} // namespace VelkoraKrale
