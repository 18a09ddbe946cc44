// 3D geometry helpers on top of VectorMath: directions, projections, homogeneous matrices.
#pragma once

#include "Geometry/Matrix.h"
#include "Geometry/Vector.h"

namespace Velkora
{
  class DicomMap;
} // namespace Velkora

namespace VelkoraKrale
{
  namespace SpatialToolbox
  {
    // Same direction (cosine near 1, default tolerance). Opposite vectors are not parallel, and
    // a vector of norm close to zero is parallel to nothing.
    bool IsParallel(const Vector& u, const Vector& v);

    // Same or opposite direction; `isOpposite` tells which. False (and `isOpposite` false) when
    // either norm is close to zero.
    bool IsParallelOrOpposite(bool& isOpposite, const Vector& u, const Vector& v);

    // The orthogonal projection of `point` on the plane through `origin` orthogonal to
    // `normal`, which need not be unit; a normal of norm close to zero raises
    // ErrorCode_ParameterOutOfRange.
    void ProjectPointOntoPlane(Vector& target, const Vector& point, const Vector& normal,
                               const Vector& origin);

    // From PixelSpacing (0028,0030), which gives the row spacing first: `spacingX` (between
    // columns) is its second value, `spacingY` (between rows) its first. Without two positive
    // values there, both are 1.0 and the result is false.
    bool GetPixelSpacing(double& spacingX, double& spacingY, const Velkora::DicomMap& map);

    // 4 x 4: the identity with (x, y, z) in the last column.
    Matrix CreateTranslationMatrix(double x, double y, double z);

    // 4 x 4: diagonal (x, y, z, 1).
    Matrix CreateScalingMatrix(double x, double y, double z);
  } // namespace SpatialToolbox
} // namespace VelkoraKrale
