// Construction, products and inverse of 2D affine transforms.
#include "Geometry/AffineTransform2D.h"

#include "Core/VelkoraException.h"
#include "Geometry/VectorMath.h"
#include "Logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  AffineTransform2D::AffineTransform2D() : m_{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

  AffineTransform2D::AffineTransform2D(const Values& m)
  {
    Set(m);
  }

  AffineTransform2D::AffineTransform2D(const Matrix& m)
  {
    if (m.GetRows() != 3 || m.GetColumns() != 3)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    Values values;
    std::copy(m.GetData(), m.GetData() + 9, values.begin());
    Set(values);
  }

  void AffineTransform2D::Set(const Values& m)
  {
    if (!VectorMath::IsCloseToZero(m[6]) || !VectorMath::IsCloseToZero(m[7]) ||
        VectorMath::IsCloseToZero(m[8]))
    {
      LOG(ERROR) << "Cannot setup an AffineTransform2D with perspective effects";
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }

    for (size_t i = 0; i < 9; i++)
    {
      m_[i] = m[i] / m[8];
    }
  }

  void AffineTransform2D::Apply(double& x, double& y) const
  {
    const double tx = m_[0] * x + m_[1] * y + m_[2];
    const double ty = m_[3] * x + m_[4] * y + m_[5];
    const double w = m_[6] * x + m_[7] * y + m_[8];

    if (!VectorMath::IsCloseToZero(w - 1.0))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    x = tx;
    y = ty;
  }

  AffineTransform2D AffineTransform2D::Inverse() const
  {
    Matrix m(3, 3);
    std::copy(m_.begin(), m_.end(), m.GetData());
    Matrix inverse;
    VectorMath::InvertMatrix(inverse, m);
    return AffineTransform2D(inverse);
  }

  double AffineTransform2D::ZoomFactor() const
  {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;
    Apply(x1, y1);
    Apply(x2, y2);

    const double zoom = std::hypot(x2 - x1, y2 - y1) / 1.4142135623730951;
    return VectorMath::IsCloseToZero(zoom) ? 1.0 : zoom;
  }

  void AffineTransform2D::ConvertToOpenGLMatrix(std::array<float, 16>& target,
                                                unsigned int canvasWidth,
                                                unsigned int canvasHeight) const
  {
    const AffineTransform2D toClip(Values{2.0 / static_cast<double>(canvasWidth), 0, -1, 0,
                                          -2.0 / static_cast<double>(canvasHeight), 1, 0, 0, 1});
    const Values& m = Compose(toClip, *this).m_;

    // Column-major, rows and columns 0, 1 and 3 from the 2D matrix, z the identity.
    target = {static_cast<float>(m[0]),
              static_cast<float>(m[3]),
              0,
              static_cast<float>(m[6]),
              static_cast<float>(m[1]),
              static_cast<float>(m[4]),
              0,
              static_cast<float>(m[7]),
              0,
              0,
              1,
              0,
              static_cast<float>(m[2]),
              static_cast<float>(m[5]),
              0,
              static_cast<float>(m[8])};
  }

  AffineTransform2D AffineTransform2D::Compose(const AffineTransform2D& a,
                                               const AffineTransform2D& b)
  {
    Values product;
    for (size_t row = 0; row < 3; row++)
    {
      for (size_t column = 0; column < 3; column++)
      {
        double sum = 0;
        for (size_t k = 0; k < 3; k++)
        {
          sum += a.m_[row * 3 + k] * b.m_[k * 3 + column];
        }
        product[row * 3 + column] = sum;
      }
    }
    return AffineTransform2D(product);
  }

  AffineTransform2D AffineTransform2D::Compose(const AffineTransform2D& a,
                                               const AffineTransform2D& b,
                                               const AffineTransform2D& c)
  {
    return Compose(a, Compose(b, c));
  }

  AffineTransform2D AffineTransform2D::Compose(const AffineTransform2D& a,
                                               const AffineTransform2D& b,
                                               const AffineTransform2D& c,
                                               const AffineTransform2D& d)
  {
    return Compose(a, Compose(b, c, d));
  }

  AffineTransform2D AffineTransform2D::Compose(const AffineTransform2D& a,
                                               const AffineTransform2D& b,
                                               const AffineTransform2D& c,
                                               const AffineTransform2D& d,
                                               const AffineTransform2D& e)
  {
    return Compose(a, Compose(b, c, d, e));
  }

  AffineTransform2D AffineTransform2D::Translation(double dx, double dy)
  {
    return AffineTransform2D(Values{1, 0, dx, 0, 1, dy, 0, 0, 1});
  }

  AffineTransform2D AffineTransform2D::Scaling(double sx, double sy)
  {
    return AffineTransform2D(Values{sx, 0, 0, 0, sy, 0, 0, 0, 1});
  }

  AffineTransform2D AffineTransform2D::Rotation(double angle)
  {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return AffineTransform2D(Values{c, -s, 0, s, c, 0, 0, 0, 1});
  }

  AffineTransform2D AffineTransform2D::Flip(bool flipX, bool flipY, unsigned int width,
                                            unsigned int height)
  {
    if (width == 0 || height == 0)
    {
      return AffineTransform2D();
    }

    const double sx = flipX ? -1 : 1;
    const double sy = flipY ? -1 : 1;
    return AffineTransform2D(Values{sx, 0, flipX ? static_cast<double>(width) : 0, 0, sy,
                                    flipY ? static_cast<double>(height) : 0, 0, 0, 1});
  }
} // namespace VelkoraKrale
