// The geometry of a voxel volume: its size, the plane of its first slice, its voxel size, and
// the three orthogonal projections (axial, coronal, sagittal) that the views cut it along.
#pragma once

#include "Geometry/Matrix.h"
#include "Geometry/PlaneGeometry.h"
#include "Geometry/ProjectionAxis.h"
#include "Geometry/Vector.h"

#include <cstdint>

namespace VelkoraKrale
{
  // "Axial", "coronal" and "sagittal" name the volume's own projections: the stored slices, the
  // planes along their rows and the planes along their columns. They are the patient's axial,
  // coronal and sagittal planes only for a volume acquired axially; a sagittally acquired
  // series has its "axial" projection in the patient's sagittal planes, and every operation
  // below stays right for it.
  class VolumeImageGeometry
  {
  private:
    uint32_t width_;
    uint32_t height_;
    uint32_t depth_;
    PlaneGeometry axial_;
    PlaneGeometry coronal_;
    PlaneGeometry sagittal_;
    Vector voxelDimensions_;
    Matrix transform_;
    Matrix transformInverse_;

    void Invalidate();

  public:
    // 0 x 0 x 0, canonical planes, voxels of 1 x 1 x 1 mm.
    VolumeImageGeometry();

    uint32_t GetWidth() const { return width_; }

    uint32_t GetHeight() const { return height_; }

    uint32_t GetDepth() const { return depth_; }

    // Voxels along axis X, axis Y and the normal of the axial plane.
    void SetVoxelCounts(uint32_t width, uint32_t height, uint32_t depth);

    // The plane of slice 0; its origin is the centre of the first voxel.
    void SetAxialPlane(const PlaneGeometry& plane);

    // In mm along axis X, axis Y and the normal; a value <= 0 raises
    // ErrorCode_ParameterOutOfRange.
    void SetVoxelSize(double x, double y, double z);

    const PlaneGeometry& GetAxialPlane() const { return axial_; }

    // ErrorCode_ParameterOutOfRange for a value outside the enumeration.
    const PlaneGeometry& GetProjectionPlane(ProjectionAxis axis) const;

    // The spacing along the projection's in-plane X and Y axes, then between its slices:
    // axial (x, y, z), coronal (x, z, y), sagittal (y, z, x).
    Vector GetVoxelSize(ProjectionAxis axis) const;

    // Axial: depth; coronal: height; sagittal: width.
    uint32_t GetSliceCount(ProjectionAxis axis) const;

    // The plane through the voxel centres of slice `index` (0-based, below GetSliceCount(axis),
    // else ErrorCode_ParameterOutOfRange). Sagittal slice 0 holds the first column of the axial
    // slices, coronal slice 0 their first row.
    PlaneGeometry GetSlicePlane(ProjectionAxis axis, uint32_t index) const;

    // The projection whose planes are parallel or opposite to `cuttingPlane` (axial first),
    // and the slice of it that contains the cutting plane's origin. False for an oblique plane
    // or one outside the volume; `axis` is written as soon as a projection matches.
    bool LocateSlice(ProjectionAxis& axis, uint32_t& index,
                     const PlaneGeometry& cuttingPlane) const;

    // 4 x 4, on column vectors: maps normalised voxel coordinates, the unit cube [0, 1]^3 along
    // (axis X, axis Y, normal) from the outer corner of voxel (0, 0, 0), to patient coordinates.
    const Matrix& GetVoxelToWorld() const { return transform_; }

    const Matrix& GetWorldToVoxel() const { return transformInverse_; }
  };
} // namespace VelkoraKrale
