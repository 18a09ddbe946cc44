// 3D geometry helpers on top of VectorMath.
#include "Geometry/SpatialToolbox.h"

#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"

namespace VelkoraKrale
{
  namespace SpatialToolbox
  {
    namespace
    {
      // False when either vector is too short to have a direction.
      bool ComputeCosine(double& cosine, const Vector& u, const Vector& v)
      {
        // Compares directions, projects points, reads pixel spacing and builds 4 x 4 matrices,
        // with no state kept between calls. Both parallel tests go through the cosine computed
        // here; dividing by the norms makes them independent of vector length.
        const double normU = VectorMath::Norm(u);
        const double normV = VectorMath::Norm(v);
        if (VectorMath::IsCloseToZero(normU) || VectorMath::IsCloseToZero(normV))
        {
          // `cosine` is left untouched here, so callers must test the result before using it.
          return false;
        }
        cosine = VectorMath::DotProduct(u, v) / (normU * normV);
        return true;
      }
    } // namespace

    bool IsParallel(const Vector& u, const Vector& v)
    {
      double cosine = 0;
      return ComputeCosine(cosine, u, v) && VectorMath::IsNear(cosine, 1.0);
    }

    bool IsParallelOrOpposite(bool& isOpposite, const Vector& u, const Vector& v)
    {
      isOpposite = false;
      double cosine = 0;
      if (!ComputeCosine(cosine, u, v))
      {
        return false;
      }
      if (VectorMath::IsNear(cosine, 1.0))
      {
        return true;
      }
      if (VectorMath::IsNear(cosine, -1.0))
      {
        isOpposite = true;
        return true;
      }
      return false;
    }

    void ProjectPointOntoPlane(Vector& target, const Vector& point, const Vector& normal,
                               const Vector& origin)
    {
      // The normal is used twice below, so its length must be 1: a length of 2 would make the
      // correction four times too large. With normal (0, 0, 2), origin (0, 0, 5) and point (3, 4,
      // 7), the distance is 2 and the target (3, 4, 5).
      Vector n = normal;
      VectorMath::Normalize(n);
      target = point - VectorMath::DotProduct(point - origin, n) * n;
    }

    bool GetPixelSpacing(double& spacingX, double& spacingY, const Velkora::DicomMap& map)
    {
      Vector spacing;
      // The size is tested before the values are read. Values 0.5 then 0.7 give `spacingX` 0.7 and
      // `spacingY` 0.5.
      if (VectorMath::ParseVector(spacing, map, Velkora::DICOM_TAG_PIXEL_SPACING) &&
          spacing.GetSize() >= 2 && spacing[0] > 0 && spacing[1] > 0)
      {
        spacingX = spacing[1];
        spacingY = spacing[0];
        return true;
      }
      spacingX = 1.0;
      spacingY = 1.0;
      return false;
    }

    Matrix CreateTranslationMatrix(double x, double y, double z)
    {
      Matrix m = VectorMath::IdentityMatrix(4);
      m(0, 3) = x;
      m(1, 3) = y;
      m(2, 3) = z;
      return m;
    }

    Matrix CreateScalingMatrix(double x, double y, double z)
    {
      Matrix m = VectorMath::IdentityMatrix(4);
      // The last diagonal element stays 1, so a scaling combines with a translation by
      // multiplication.
      m(0, 0) = x;
      m(1, 1) = y;
      m(2, 2) = z;
      return m;
    }
  } // namespace SpatialToolbox
} // namespace VelkoraKrale
