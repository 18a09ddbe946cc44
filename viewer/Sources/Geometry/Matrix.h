// A dense row-major matrix of doubles; homogeneous transforms are 4 x 4 on column vectors.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <vector>

namespace VelkoraKrale
{
  class Matrix
  {
  private:
    size_t rows_;
    size_t columns_;
    std::vector<double> values_;

    void CheckIndexes(size_t row, size_t column) const;

  public:
    // 0 x 0.
    Matrix();

    // Every entry `value`.
    Matrix(size_t rows, size_t columns, double value = 0.0);

    // One list per row; rows of different lengths raise ErrorCode_ParameterOutOfRange.
    Matrix(std::initializer_list<std::initializer_list<double>> rows);

    size_t GetRows() const { return rows_; }

    size_t GetColumns() const { return columns_; }

    bool IsSquare() const { return rows_ == columns_; }

    // Both indexes 0-based; ErrorCode_ParameterOutOfRange outside the matrix.
    double& operator()(size_t row, size_t column);

    double operator()(size_t row, size_t column) const;

    // Row by row, GetColumns() values each.
    const double* GetData() const { return values_.data(); }

    double* GetData() { return values_.data(); }
  };

  // One row per line, for logs and test failures.
  std::ostream& operator<<(std::ostream& stream, const Matrix& m);
} // namespace VelkoraKrale
