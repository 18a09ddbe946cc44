// An oriented plane in patient coordinates (mm): a DICOM image plane or a view's cutting plane.
#pragma once

#include "Geometry/Vector.h"

#include <string>

namespace Velkora
{
  class DicomMap;
} // namespace Velkora

namespace VelkoraKrale
{
  // Axis X runs along an image row (increasing column index), axis Y along a column (increasing
  // row index), normal = axis X x axis Y. Invalid input never throws: it is logged as a warning
  // and gives the canonical plane (origin 0, axes X and Y, normal Z) with IsValid() false.
  class PlaneGeometry
  {
  private:
    bool valid_;
    Vector origin_;
    Vector normal_;
    Vector axisX_;
    Vector axisY_;
    double d_;

    void MakeCanonical();

    void ValidateAxes();

  public:
    // The canonical plane.
    PlaneGeometry();

    // Three 3D vectors (ErrorCode_ParameterOutOfRange for another size); the axes must be unit
    // and orthogonal, else the canonical plane.
    PlaneGeometry(const Vector& origin, const Vector& axisX, const Vector& axisY);

    // The texts of ImagePositionPatient (3 numbers) and ImageOrientationPatient (6 numbers).
    // Texts that do not parse as such log "Bad 3D geometry: image position/orientation
    // patient: ..." and give the canonical plane.
    PlaneGeometry(const std::string& imagePositionPatient,
                  const std::string& imageOrientationPatient);

    // From ImagePositionPatient (0020,0032) and ImageOrientationPatient (0020,0037), as the
    // texts above; the canonical plane, without warning, if either is absent.
    explicit PlaneGeometry(const Velkora::DicomMap& tags);

    bool IsValid() const { return valid_; }

    const Vector& GetOrigin() const { return origin_; }

    const Vector& GetNormal() const { return normal_; }

    const Vector& GetAxisX() const { return axisX_; }

    const Vector& GetAxisY() const { return axisY_; }

    // -normal . origin: normal . p + GetOffset() is the signed distance of p to the plane.
    double GetOffset() const { return d_; }

    // A 3D point, else ErrorCode_ParameterOutOfRange; the axes are kept.
    void SetOrigin(const Vector& origin);

    // origin + x axis X + y axis Y (mm in the plane).
    Vector MapToWorld(double x, double y) const;

    // normal . point: a depth along the normal, not relative to the origin.
    double DistanceAlongNormal(const Vector& point) const;

    // The coordinates, relative to the origin and along the axes, of the orthogonal projection
    // of `point` on the plane.
    void ProjectToPlane(double& x, double& y, const Vector& point) const;

    // The same plane, its origin moved to the projection of the world origin: for the result,
    // ProjectToPlane(p) gives (axis X . p, axis Y . p), the coordinates of the 2D scene.
    static PlaneGeometry AnchorAtWorldOrigin(const PlaneGeometry& plane);

    // The distance between two parallel or opposite planes; false if they are neither. Two
    // planes are the same cutting plane when this succeeds with a distance close to zero.
    static bool ComputeDistance(double& distance, const PlaneGeometry& a, const PlaneGeometry& b);
  };
} // namespace VelkoraKrale
