// Linear algebra of the viewer: tolerant comparisons, number lists, products, inversion.
#pragma once

#include "Geometry/Matrix.h"
#include "Geometry/Vector.h"

#include <string>

namespace Velkora
{
  class DicomMap;
  class DicomTag;
} // namespace Velkora

namespace VelkoraKrale
{
  namespace VectorMath
  {
    // Ten times the single-precision epsilon: the default absolute tolerance of IsNear.
    const double DefaultTolerance = 1.1920928955078125e-06;

    // |a - b| <= tolerance.
    inline bool IsNear(double a, double b, double tolerance = DefaultTolerance)
    {
      return (a > b ? a - b : b - a) <= tolerance;
    }

    inline bool IsCloseToZero(double value)
    {
      return IsNear(value, 0.0);
    }

    // Component-wise IsNear; vectors of different sizes are never near.
    bool IsNear(const Vector& a, const Vector& b, double tolerance = DefaultTolerance);

    // A DICOM multi-valued number ("1.5\-2\3e-1"): surrounding spaces are stripped, the text is
    // cut at every backslash and each piece, spaces around it ignored, is read as a decimal
    // number (sign, digits, fraction, exponent) whatever the process locale is
    // (Toolbox::ParseDouble). Infinities, NaN and hexadecimal forms are refused, so that no
    // geometry is built from them. False, with `target` empty, if any piece does not read as
    // such a finite number (an empty text included).
    bool ParseNumberList(Vector& target, const std::string& text);

    // ParseNumberList of the tag's text; false if the tag is absent or holds no text.
    bool ParseVector(Vector& target, const Velkora::DicomMap& map, const Velkora::DicomTag& tag);

    double DotProduct(const Vector& u, const Vector& v);

    // Euclidean norm.
    double Norm(const Vector& v);

    // In place; a norm close to zero raises ErrorCode_ParameterOutOfRange.
    void Normalize(Vector& v);

    // u x v; both of 3 components, else ErrorCode_ParameterOutOfRange.
    void CrossProduct(Vector& target, const Vector& u, const Vector& v);

    Matrix IdentityMatrix(size_t size);

    // Ordinary products; sizes that do not chain raise ErrorCode_ParameterOutOfRange.
    Matrix Product(const Matrix& a, const Matrix& b);

    Matrix Product(const Matrix& a, const Matrix& b, const Matrix& c);

    Vector Product(const Matrix& a, const Vector& v);

    // Gauss-Jordan elimination with partial pivoting. A non-square source logs "Inverse only
    // exists for square matrices" and a singular one (a pivot negligible against the largest
    // entry) logs "Cannot invert singular matrix"; both raise ErrorCode_ParameterOutOfRange.
    void InvertMatrix(Matrix& target, const Matrix& source);

    // A non-square matrix logs "Determinant only exists for square matrices" and raises
    // ErrorCode_ParameterOutOfRange. The determinant of a 0 x 0 matrix is 1.
    double ComputeDeterminant(const Matrix& m);
  } // namespace VectorMath
} // namespace VelkoraKrale
