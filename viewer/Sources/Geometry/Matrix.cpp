// The storage of Matrix; its algebra is in VectorMath.
#include "Geometry/Matrix.h"

#include "Core/VelkoraException.h"

#include <limits>
#include <ostream>

namespace VelkoraKrale
{
  // Stores the entries in one vector, row after row, and reaches them through checked indexes.
  // Each constructor settles the two counts and fills the vector with exactly their product, which
  // the position computed in operator() relies on. Printing goes through the same checked access.
  void Matrix::CheckIndexes(size_t row, size_t column) const
  {
    if (row >= rows_ || column >= columns_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  Matrix::Matrix() : rows_(0), columns_(0) {}

  Matrix::Matrix(size_t rows, size_t columns, double value)
      : rows_(rows), columns_(columns), values_(rows * columns, value)
  {
  }

  // The first row sets the column count. An empty outer list has no first row to read, so it gives
  // 0 x 0.
  Matrix::Matrix(std::initializer_list<std::initializer_list<double>> rows)
      : rows_(rows.size()), columns_(rows.size() == 0 ? 0 : rows.begin()->size())
  {
    values_.reserve(rows_ * columns_);
    for (const std::initializer_list<double>& row : rows)
    {
      // A shorter or longer row would shift all the entries after it.
      if (row.size() != columns_)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                        "Matrix rows of different lengths", false);
      }
      values_.insert(values_.end(), row.begin(), row.end());
    }
  }

  double& Matrix::operator()(size_t row, size_t column)
  {
    CheckIndexes(row, column);
    // With 4 columns, entry (2, 1) is value 9 of the vector.
    return values_[row * columns_ + column];
  }

  double Matrix::operator()(size_t row, size_t column) const
  {
    CheckIndexes(row, column);
    return values_[row * columns_ + column];
  }

  std::ostream& operator<<(std::ostream& stream, const Matrix& m)
  {
    // max_digits10 is enough to read the same double back. The caller's precision is kept and put
    // back at the end.
    const std::streamsize precision = stream.precision(std::numeric_limits<double>::max_digits10);
    for (size_t row = 0; row < m.GetRows(); row++)
    {
      stream << "[";
      for (size_t column = 0; column < m.GetColumns(); column++)
      {
        stream << (column == 0 ? "" : ", ") << m(row, column);
      }
      stream << "]\n";
    }
    stream.precision(precision);
    return stream;
  }
} // namespace VelkoraKrale
