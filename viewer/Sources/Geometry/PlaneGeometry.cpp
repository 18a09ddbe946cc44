// The oriented plane and its validation.
#include "Geometry/PlaneGeometry.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"

#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    // The orthogonality test of the axes is looser than the default tolerance: orientations
    // written with few digits are common.
    const double OrthogonalityTolerance = 1e-05;

    // Vectors carry their size at run time, so those given by callers are checked before the
    // products below take three components for granted.
    void CheckPoint(const Vector& v)
    {
      if (v.GetSize() != 3)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "A 3D vector is expected", false);
      }
    }
  } // namespace

  // Falls back to the x-y plane through the world origin, marked as not valid. ValidateAxes() then
  // computes normal_ and d_; although the two methods call each other, this ends there, because
  // these axes pass both tests.
  void PlaneGeometry::MakeCanonical()
  {
    valid_ = false;
    origin_ = Vector(0, 0, 0);
    axisX_ = Vector(1, 0, 0);
    axisY_ = Vector(0, 1, 0);
    ValidateAxes();
  }

  // Either derives normal_ and d_ from the axes or replaces the whole plane by the canonical one,
  // so bad axes give a warning and valid_ false, not an exception. Success leaves valid_ alone:
  // the caller must have set it before.
  void PlaneGeometry::ValidateAxes()
  {
    if (!VectorMath::IsNear(VectorMath::Norm(axisX_), 1.0) ||
        !VectorMath::IsNear(VectorMath::Norm(axisY_), 1.0))
    {
      LOG(WARNING) << "Invalid 3D geometry: Axes are not normal vectors";
      MakeCanonical();
    }
    else if (!VectorMath::IsNear(VectorMath::DotProduct(axisX_, axisY_), 0.0,
                                 OrthogonalityTolerance))
    {
      LOG(WARNING) << "Invalid 3D geometry: Image orientation patient is not orthogonal";
      MakeCanonical();
    }
    else
    {
      VectorMath::CrossProduct(normal_, axisX_, axisY_);
      // d_ completes the plane equation, normal . p + d = 0: with normal (0, 0, 1) and an origin
      // at z = 5 it is -5.
      d_ = -VectorMath::DotProduct(normal_, origin_);
    }
  }

  PlaneGeometry::PlaneGeometry() : valid_(false), d_(0)
  {
    MakeCanonical();
  }

  PlaneGeometry::PlaneGeometry(const Vector& origin, const Vector& axisX, const Vector& axisY)
      : valid_(true), origin_(origin), axisX_(axisX), axisY_(axisY), d_(0)
  {
    CheckPoint(origin);
    CheckPoint(axisX);
    CheckPoint(axisY);
    ValidateAxes();
  }

  PlaneGeometry::PlaneGeometry(const std::string& imagePositionPatient,
                               const std::string& imageOrientationPatient)
      : valid_(true), d_(0)
  {
    Vector position;
    Vector orientation;
    if (!VectorMath::ParseNumberList(position, imagePositionPatient) ||
        !VectorMath::ParseNumberList(orientation, imageOrientationPatient) ||
        position.GetSize() != 3 || orientation.GetSize() != 6)
    {
      LOG(WARNING) << "Bad 3D geometry: image position/orientation patient: \""
                   << imagePositionPatient << "\" / \"" << imageOrientationPatient << "\"";
      MakeCanonical();
    }
    else
    {
      origin_ = position;
      // The first three numbers are the direction of the x axis, the last three that of the y
      // axis: "1\0\0\0\1\0" gives the canonical axes.
      axisX_ = Vector(orientation[0], orientation[1], orientation[2]);
      axisY_ = Vector(orientation[3], orientation[4], orientation[5]);
      ValidateAxes();
    }
  }

  PlaneGeometry::PlaneGeometry(const Velkora::DicomMap& tags) : valid_(false), d_(0)
  {
    std::string position;
    std::string orientation;
    // Absent tags give the canonical plane without a warning, whereas malformed ones are logged by
    // the constructor from strings.
    if (tags.LookupString(position, Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, false) &&
        tags.LookupString(orientation, Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, false))
    {
      *this = PlaneGeometry(position, orientation);
    }
    else
    {
      MakeCanonical();
    }
  }

  void PlaneGeometry::SetOrigin(const Vector& origin)
  {
    CheckPoint(origin);
    origin_ = origin;
    // The normal depends on the axes alone, but d_ has to follow the origin.
    d_ = -VectorMath::DotProduct(normal_, origin_);
  }

  Vector PlaneGeometry::MapToWorld(double x, double y) const
  {
    return origin_ + x * axisX_ + y * axisY_;
  }

  double PlaneGeometry::DistanceAlongNormal(const Vector& point) const
  {
    // Measured from the world origin, not from the plane; the distance between two points along
    // the normal is the difference of their values.
    return VectorMath::DotProduct(normal_, point);
  }

  void PlaneGeometry::ProjectToPlane(double& x, double& y, const Vector& point) const
  {
    Vector projection;
    if (VectorMath::IsNear(VectorMath::DotProduct(normal_, normal_), 1.0))
    {
      // The normal is unit: the projection needs no division.
      projection = point - VectorMath::DotProduct(point - origin_, normal_) * normal_;
    }
    else
    {
      SpatialToolbox::ProjectPointOntoPlane(projection, point, normal_, origin_);
    }
    // As the axes are orthogonal unit vectors, dot products give the coordinates directly, the
    // reverse of MapToWorld(). With canonical axes and origin (10, 0, 0), the point (12, 3, 7)
    // gives x = 2, y = 3.
    const Vector relative = projection - origin_;
    x = VectorMath::DotProduct(axisX_, relative);
    y = VectorMath::DotProduct(axisY_, relative);
  }

  // Slides the origin within the plane to the point nearest the world origin; the plane itself
  // does not move. Canonical axes with origin (10, 20, 5) project the world origin to (-10, -20),
  // which maps back to the new origin (0, 0, 5).
  PlaneGeometry PlaneGeometry::AnchorAtWorldOrigin(const PlaneGeometry& plane)
  {
    double x = 0;
    double y = 0;
    plane.ProjectToPlane(x, y, Vector(0, 0, 0));
    PlaneGeometry anchored = plane;
    anchored.SetOrigin(plane.MapToWorld(x, y));
    return anchored;
  }

  bool PlaneGeometry::ComputeDistance(double& distance, const PlaneGeometry& a,
                                      const PlaneGeometry& b)
  {
    bool isOpposite = false;
    // For planes that are not parallel, `distance` is left as it was.
    if (!SpatialToolbox::IsParallelOrOpposite(isOpposite, a.normal_, b.normal_))
    {
      return false;
    }
    // Both origins are measured along the normal of `a`, so an opposite normal in `b` does not
    // matter: 5 and 8 give 3.
    distance = std::fabs(VectorMath::DotProduct(a.normal_, a.origin_) -
                         VectorMath::DotProduct(a.normal_, b.origin_));
    return true;
  }
} // namespace VelkoraKrale
