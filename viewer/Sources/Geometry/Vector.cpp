// The storage and component-wise arithmetic of Vector.
#include "Geometry/Vector.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace VelkoraKrale
{
  // Keeps a resizable list of doubles in one of two buffers, inline_ for sizes up to
  // InlineCapacity and heap_ beyond it. The size alone decides which buffer GetData returns, so
  // Resize has to move the components whenever a change of size crosses that limit. The compound
  // operators work in place on the current buffer, and the free operators are built on them.
  // Operands of different sizes are refused before a component changes.
  void Vector::CheckSameSize(const Vector& other) const
  {
    if (size_ != other.size_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "Vectors of different sizes", false);
    }
  }

  Vector::Vector() : size_(0), inline_{0, 0, 0, 0} {}

  Vector::Vector(size_t size) : Vector()
  {
    Resize(size);
  }

  // The fourth slot is set to 0 because Resize(4) exposes it as it stands: (x, y, z) then becomes
  // (x, y, z, 0).
  Vector::Vector(double x, double y, double z) : size_(3), inline_{x, y, z, 0} {}

  Vector::Vector(std::initializer_list<double> values) : Vector()
  {
    Resize(values.size());
    std::copy(values.begin(), values.end(), GetData());
  }

  void Vector::Resize(size_t size)
  {
    if (size <= InlineCapacity)
    {
      if (size_ > InlineCapacity)
      {
        // Going from 6 to 3 components, the first three return to inline_, whose content is stale
        // while heap_ is in use. The copy has to come before the clear.
        std::copy(heap_.begin(), heap_.begin() + size, inline_);
        heap_.clear();
      }
      // The unused inline components stay 0, so that growing again brings zeros.
      std::fill(inline_ + size, inline_ + InlineCapacity, 0.0);
    }
    else if (size_ <= InlineCapacity)
    {
      // size_ is still the old size here: growing from 3 to 6 makes six zeros, then overwrites the
      // first three.
      heap_.assign(size, 0.0);
      std::copy(inline_, inline_ + size_, heap_.begin());
    }
    else
    {
      heap_.resize(size, 0.0);
    }
    // Updated last, because the branches above choose the source buffer by the old size.
    size_ = size;
  }

  double& Vector::operator[](size_t index)
  {
    if (index >= size_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return GetData()[index];
  }

  double Vector::operator[](size_t index) const
  {
    if (index >= size_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return GetData()[index];
  }

  Vector& Vector::operator+=(const Vector& other)
  {
    CheckSameSize(other);
    double* data = GetData();
    const double* source = other.GetData();
    for (size_t i = 0; i < size_; i++)
    {
      data[i] += source[i];
    }
    return *this;
  }

  Vector& Vector::operator-=(const Vector& other)
  {
    CheckSameSize(other);
    double* data = GetData();
    const double* source = other.GetData();
    for (size_t i = 0; i < size_; i++)
    {
      data[i] -= source[i];
    }
    return *this;
  }

  Vector& Vector::operator*=(double factor)
  {
    double* data = GetData();
    for (size_t i = 0; i < size_; i++)
    {
      data[i] *= factor;
    }
    return *this;
  }

  Vector& Vector::operator/=(double divisor)
  {
    double* data = GetData();
    for (size_t i = 0; i < size_; i++)
    {
      data[i] /= divisor;
    }
    return *this;
  }

  // The left operand is taken by value and serves as the working copy, so the caller's vector
  // stays unchanged.
  Vector operator+(Vector a, const Vector& b)
  {
    return a += b;
  }

  Vector operator-(Vector a, const Vector& b)
  {
    return a -= b;
  }

  Vector operator-(Vector a)
  {
    return a *= -1.0;
  }

  Vector operator*(double factor, Vector a)
  {
    return a *= factor;
  }

  Vector operator*(Vector a, double factor)
  {
    return a *= factor;
  }

  Vector operator/(Vector a, double divisor)
  {
    return a /= divisor;
  }

  std::ostream& operator<<(std::ostream& stream, const Vector& v)
  {
    // precision() returns the former setting, which is put back below so that the caller's later
    // output keeps its format. An empty vector prints as "()".
    const std::streamsize precision = stream.precision(std::numeric_limits<double>::max_digits10);
    stream << "(";
    for (size_t i = 0; i < v.GetSize(); i++)
    {
      stream << (i == 0 ? "" : ", ") << v[i];
    }
    stream << ")";
    stream.precision(precision);
    return stream;
  }
} // namespace VelkoraKrale
