// A 2D affine transform: a 3 x 3 matrix of doubles acting on column vectors (x, y, 1).
#pragma once

#include "Geometry/Matrix.h"

#include <array>

namespace VelkoraKrale
{
  class AffineTransform2D
  {
  public:
    // Row-major: m[0..2] is the first row. The last row is always (0, 0, 1).
    typedef std::array<double, 9> Values;

  private:
    Values m_;

    void Set(const Values& m);

  public:
    // The identity.
    AffineTransform2D();

    // A row-major 3 x 3 homogeneous matrix, divided by its m22. A perspective matrix (|m20| or
    // |m21| above 1.19e-06, or |m22| not) is ErrorCode_ParameterOutOfRange.
    explicit AffineTransform2D(const Values& m);

    // As above, from a 3 x 3 Matrix (another size: ErrorCode_ParameterOutOfRange).
    explicit AffineTransform2D(const Matrix& m);

    const Values& GetHomogeneousMatrix() const { return m_; }

    // In place; ErrorCode_InternalError if the homogeneous coordinate does not stay 1.
    void Apply(double& x, double& y) const;

    // ErrorCode_ParameterOutOfRange when the transform is singular.
    AffineTransform2D Inverse() const;

    // The distance between the images of (0, 0) and (1, 1), over sqrt(2): the scaling along the
    // diagonal, 1 for a transform that collapses it to a point.
    double ZoomFactor() const;

    // The 4 x 4 column-major matrix that WebGL's u_matrix expects for this transform followed by
    // the pixel-to-clip mapping of a canvasWidth x canvasHeight canvas: pixel (0, 0) goes to clip
    // (-1, 1), (width, height) to (1, -1). x, y and w keep their rows; z passes through.
    void ConvertToOpenGLMatrix(std::array<float, 16>& target, unsigned int canvasWidth,
                               unsigned int canvasHeight) const;

    // The product a x b (b is applied first).
    static AffineTransform2D Compose(const AffineTransform2D& a, const AffineTransform2D& b);

    static AffineTransform2D Compose(const AffineTransform2D& a, const AffineTransform2D& b,
                                     const AffineTransform2D& c);

    static AffineTransform2D Compose(const AffineTransform2D& a, const AffineTransform2D& b,
                                     const AffineTransform2D& c, const AffineTransform2D& d);

    static AffineTransform2D Compose(const AffineTransform2D& a, const AffineTransform2D& b,
                                     const AffineTransform2D& c, const AffineTransform2D& d,
                                     const AffineTransform2D& e);

    static AffineTransform2D Translation(double dx, double dy);

    static AffineTransform2D Scaling(double sx, double sy);

    // Counter-clockwise in a y-up frame; `angle` in radians.
    static AffineTransform2D Rotation(double angle);

    // x -> width - x when flipX, y -> height - y when flipY; the identity for an empty size.
    static AffineTransform2D Flip(bool flipX, bool flipY, unsigned int width, unsigned int height);
  };
} // namespace VelkoraKrale
