// Linear algebra of the viewer on Vector and Matrix.
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace VelkoraKrale
{
  namespace VectorMath
  {
    namespace
    {
      // Reads vectors from backslash-separated text and computes dot and cross products, norms,
      // matrix products, inverses and determinants. The functions share no state and build on one
      // another: ParseVector on ParseNumberList, Normalize on Norm, and Norm on DotProduct.
      // Operands whose sizes do not fit raise ErrorCode_ParameterOutOfRange before a result is
      // written, whereas IsNear answers false. Inversion and determinant both eliminate column by
      // column on a copy of their input, after moving the largest remaining entry of the column
      // into the pivot position.
      void CheckSize3(const Vector& v)
      {
        if (v.GetSize() != 3)
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                          "A 3D vector is expected", false);
        }
      }
    } // namespace

    bool IsNear(const Vector& a, const Vector& b, double tolerance)
    {
      if (a.GetSize() != b.GetSize())
      {
        return false;
      }
      // The tolerance applies to each component, not to the distance between the vectors. Two
      // empty vectors are near, and a NaN component is near nothing, since its comparison with the
      // tolerance fails.
      for (size_t i = 0; i < a.GetSize(); i++)
      {
        if (!IsNear(a[i], b[i], tolerance))
        {
          return false;
        }
      }
      return true;
    }

    bool ParseNumberList(Vector& target, const std::string& text)
    {
      const std::string stripped = Velkora::Toolbox::StripSpaces(text);
      std::vector<std::string> pieces;
      Velkora::Toolbox::TokenizeString(pieces, stripped, '\\');

      // The components must exist before the loop, as operator[] refuses an index at or past the
      // size.
      target.Resize(pieces.size());
      for (size_t i = 0; i < pieces.size(); i++)
      {
        // DICOM pads each value of a list with spaces.
        if (!Velkora::Toolbox::ParseDouble(target[i], Velkora::Toolbox::StripSpaces(pieces[i])))
        {
          // Drops the values already read, so that a list failing at its third piece does not
          // leave two plausible numbers behind.
          target.Resize(0);
          return false;
        }
      }
      return true;
    }

    bool ParseVector(Vector& target, const Velkora::DicomMap& map, const Velkora::DicomTag& tag)
    {
      std::string value;
      // If the lookup fails, parsing is skipped and `target` keeps its former content; if the
      // parsing fails, `target` ends up empty.
      return map.LookupString(value, tag, false) && ParseNumberList(target, value);
    }

    double DotProduct(const Vector& u, const Vector& v)
    {
      if (u.GetSize() != v.GetSize())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "Vectors of different sizes", false);
      }
      double sum = 0;
      for (size_t i = 0; i < u.GetSize(); i++)
      {
        // The sizes were compared above, so the raw data is read without the index check of
        // operator[].
        sum += u.GetData()[i] * v.GetData()[i];
      }
      return sum;
    }

    double Norm(const Vector& v)
    {
      return std::sqrt(DotProduct(v, v));
    }

    void Normalize(Vector& v)
    {
      const double norm = Norm(v);
      // The limit is absolute, DefaultTolerance, so a vector of length 1e-7 is refused although it
      // has a direction. On failure `v` is unchanged; otherwise (3, 4, 0), of norm 5, becomes
      // (0.6, 0.8, 0).
      if (IsCloseToZero(norm))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "Cannot normalize a vector of norm close to zero", false);
      }
      v /= norm;
    }

    void CrossProduct(Vector& target, const Vector& u, const Vector& v)
    {
      CheckSize3(u);
      CheckSize3(v);
      // The result is complete before it is assigned, so `target` may be `u` or `v` itself. (1, 0,
      // 0) x (0, 1, 0) gives (0, 0, 1).
      target =
          Vector(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
    }

    Matrix IdentityMatrix(size_t size)
    {
      Matrix m(size, size, 0.0);
      for (size_t i = 0; i < size; i++)
      {
        m(i, i) = 1.0;
      }
      return m;
    }

    Matrix Product(const Matrix& a, const Matrix& b)
    {
      if (a.GetColumns() != b.GetRows())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "Matrix sizes do not allow their product", false);
      }
      Matrix result(a.GetRows(), b.GetColumns(), 0.0);
      const size_t n = a.GetColumns();
      // Entries are stored row by row, entry (i, k) at i * columns + k. Row i of the result
      // accumulates the rows of `b`, each weighted by an entry of row i of `a`, which is why the
      // result has to start at zero.
      for (size_t i = 0; i < a.GetRows(); i++)
      {
        for (size_t k = 0; k < n; k++)
        {
          const double factor = a.GetData()[i * n + k];
          for (size_t j = 0; j < b.GetColumns(); j++)
          {
            result.GetData()[i * b.GetColumns() + j] +=
                factor * b.GetData()[k * b.GetColumns() + j];
          }
        }
      }
      return result;
    }

    Matrix Product(const Matrix& a, const Matrix& b, const Matrix& c)
    {
      return Product(Product(a, b), c);
    }

    Vector Product(const Matrix& a, const Vector& v)
    {
      if (a.GetColumns() != v.GetSize())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "Matrix and vector sizes do not allow their product",
                                        false);
      }
      Vector result(a.GetRows());
      // Each component is the dot product of one row with `v`, so a 3 x 4 matrix turns 4
      // components into 3.
      for (size_t i = 0; i < a.GetRows(); i++)
      {
        double sum = 0;
        for (size_t k = 0; k < v.GetSize(); k++)
        {
          sum += a.GetData()[i * a.GetColumns() + k] * v.GetData()[k];
        }
        result[i] = sum;
      }
      return result;
    }

    void InvertMatrix(Matrix& target, const Matrix& source)
    {
      if (!source.IsSquare())
      {
        LOG(ERROR) << "Inverse only exists for square matrices";
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }

      const size_t n = source.GetRows();
      // The largest magnitude gives the pivot test its scale, so that a matrix of uniformly tiny
      // entries, such as 1e-9 times the identity, still counts as invertible.
      double largest = 0;
      for (size_t i = 0; i < n * n; i++)
      {
        largest = std::max(largest, std::fabs(source.GetData()[i]));
      }
      // A pivot this small against the matrix's own scale is rounding noise, not information.
      const double negligible =
          largest * static_cast<double>(n) * std::numeric_limits<double>::epsilon();

      // Each row operation below is applied to both matrices, which keeps work equal to inverse *
      // source, up to rounding. Once work has become the identity, inverse holds the answer.
      Matrix work = source;
      Matrix inverse = IdentityMatrix(n);
      for (size_t column = 0; column < n; column++)
      {
        // Only rows from `column` down are candidates, since the rows above already hold the
        // pivots of earlier columns. Taking the largest magnitude limits the growth of rounding
        // errors.
        size_t pivot = column;
        for (size_t row = column + 1; row < n; row++)
        {
          if (std::fabs(work(row, column)) > std::fabs(work(pivot, column)))
          {
            pivot = row;
          }
        }
        // The comparison includes equality so that an all-zero matrix, whose threshold is itself
        // 0, is reported as singular instead of being divided by 0.
        if (std::fabs(work(pivot, column)) <= negligible)
        {
          LOG(ERROR) << "Cannot invert singular matrix";
          throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
        }
        if (pivot != column)
        {
          for (size_t j = 0; j < n; j++)
          {
            std::swap(work(pivot, j), work(column, j));
            std::swap(inverse(pivot, j), inverse(column, j));
          }
        }

        // Computed before the loop, which turns work(column, column) into 1 on the way.
        const double scale = 1.0 / work(column, column);
        for (size_t j = 0; j < n; j++)
        {
          work(column, j) *= scale;
          inverse(column, j) *= scale;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed. For rows (2, 1) and (1, 1), the first column leaves work as (1, 0.5), (0, 0.5)
        // and inverse as (0.5, 0), (-0.5, 1); the second ends with the inverse (1, -1), (-1, 2).
        for (size_t row = 0; row < n; row++)
        {
          // Read once, because the inner loop overwrites this entry with 0.
          const double factor = work(row, column);
          if (row != column && factor != 0.0)
          {
            for (size_t j = 0; j < n; j++)
            {
              work(row, j) -= factor * work(column, j);
              inverse(row, j) -= factor * inverse(column, j);
            }
          }
        }
      }
      // Written only on success, so `target` may be `source` itself and keeps its content when an
      // exception is raised.
      target = inverse;
    }

    double ComputeDeterminant(const Matrix& m)
    {
      if (!m.IsSquare())
      {
        LOG(ERROR) << "Determinant only exists for square matrices";
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }

      // LU decomposition with partial pivoting: the product of the pivots, one sign change per
      // row exchange.
      const size_t n = m.GetRows();
      Matrix work = m;
      double determinant = 1.0;
      for (size_t column = 0; column < n; column++)
      {
        size_t pivot = column;
        for (size_t row = column + 1; row < n; row++)
        {
          if (std::fabs(work(row, column)) > std::fabs(work(pivot, column)))
          {
            pivot = row;
          }
        }
        // Only an exact zero ends the elimination here, unlike the scaled test of InvertMatrix.
        // The diagonal matrix of 1 and 1e-20 has determinant 1e-20, yet InvertMatrix refuses it as
        // singular.
        if (work(pivot, column) == 0.0)
        {
          return 0.0;
        }
        if (pivot != column)
        {
          for (size_t j = 0; j < n; j++)
          {
            std::swap(work(pivot, j), work(column, j));
          }
          // For rows (0, 1) and (1, 0), one exchange gives two pivots of 1 and a determinant of
          // -1.
          determinant = -determinant;
        }
        determinant *= work(column, column);
        // Clearing below the pivot is enough, as the determinant of a triangular matrix is the
        // product of its diagonal. Rows (2, 1) and (1, 1) give a factor of 0.5, pivots 2 and 0.5,
        // and the determinant 1.
        for (size_t row = column + 1; row < n; row++)
        {
          const double factor = work(row, column) / work(column, column);
          // Columns before `column` are already 0 in both rows, so the subtraction can start at
          // the pivot.
          for (size_t j = column; j < n; j++)
          {
            work(row, j) -= factor * work(column, j);
          }
        }
      }
      return determinant;
    }
  } // namespace VectorMath
} // namespace VelkoraKrale
