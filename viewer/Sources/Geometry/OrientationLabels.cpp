// The patient directions at a view's edges.
#include "Geometry/OrientationLabels.h"

#include "Geometry/VectorMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace VelkoraKrale
{
  std::string OrientationLabels::GetLetters(const Vector& direction)
  {
    if (direction.GetSize() != 3)
    {
      return "";
    }
    const double norm = VectorMath::Norm(direction);
    if (VectorMath::IsCloseToZero(norm))
    {
      return "";
    }

    // Towards +x, +y, +z, and towards -x, -y, -z.
    static const char POSITIVE[] = {'L', 'P', 'H'};
    static const char NEGATIVE[] = {'R', 'A', 'F'};
    std::array<size_t, 3> axes = {0, 1, 2};
    std::stable_sort(axes.begin(), axes.end(),
                     [&direction](size_t a, size_t b)
                     { return std::fabs(direction[a]) > std::fabs(direction[b]); });

    std::string letters;
    for (size_t axis : axes)
    {
      const double component = direction[axis] / norm;
      if (std::fabs(component) >= MINIMUM_COMPONENT)
      {
        letters += component > 0 ? POSITIVE[axis] : NEGATIVE[axis];
      }
    }
    return letters;
  }

  OrientationLabels::OrientationLabels(const PlaneGeometry& plane)
  {
    right_ = GetLetters(plane.GetAxisX());
    left_ = GetLetters(-plane.GetAxisX());
    bottom_ = GetLetters(plane.GetAxisY());
    top_ = GetLetters(-plane.GetAxisY());
  }
} // namespace VelkoraKrale
