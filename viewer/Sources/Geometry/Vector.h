// A resizable array of doubles: 3D points and directions, homogeneous coordinates, value lists.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <vector>

namespace VelkoraKrale
{
  // Up to four components are stored inside the object, so that the many 3D points of volumes
  // and contours cost no heap allocation; longer vectors use the heap.
  class Vector
  {
  private:
    static const size_t InlineCapacity = 4;

    size_t size_;
    double inline_[InlineCapacity];
    std::vector<double> heap_;

    void CheckSameSize(const Vector& other) const;

  public:
    // Empty.
    Vector();

    // `size` zeros.
    explicit Vector(size_t size);

    // A 3D point or direction.
    Vector(double x, double y, double z);

    Vector(std::initializer_list<double> values);

    size_t GetSize() const { return size_; }

    // New components are 0; existing ones are kept.
    void Resize(size_t size);

    double* GetData() { return size_ <= InlineCapacity ? inline_ : heap_.data(); }

    const double* GetData() const { return size_ <= InlineCapacity ? inline_ : heap_.data(); }

    // `index` is 0-based and below GetSize(); ErrorCode_ParameterOutOfRange otherwise.
    double& operator[](size_t index);

    double operator[](size_t index) const;

    // The arithmetic below needs operands of one size: ErrorCode_ParameterOutOfRange otherwise.
    Vector& operator+=(const Vector& other);

    Vector& operator-=(const Vector& other);

    Vector& operator*=(double factor);

    Vector& operator/=(double divisor);
  };

  Vector operator+(Vector a, const Vector& b);

  Vector operator-(Vector a, const Vector& b);

  Vector operator-(Vector a);

  Vector operator*(double factor, Vector a);

  Vector operator*(Vector a, double factor);

  Vector operator/(Vector a, double divisor);

  // "(x, y, z)", with all the digits a double needs: for logs and test failures.
  std::ostream& operator<<(std::ostream& stream, const Vector& v);
} // namespace VelkoraKrale
