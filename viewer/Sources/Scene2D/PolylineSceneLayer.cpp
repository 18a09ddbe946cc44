// Chains of a polyline layer.
#include "Scene2D/PolylineSceneLayer.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  // Stores coloured chains in the order they are added, with one thickness for them all, and
  // raises the revision on each accepted change. The thickness test is written as a negation so
  // that NaN is refused too.
  void PolylineSceneLayer::SetThickness(double thickness)
  {
    if (!(thickness > 0))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    thickness_ = thickness;
    revision_++;
  }

  void PolylineSceneLayer::AppendChain(const Points& points, bool closed, uint8_t red,
                                       uint8_t green, uint8_t blue)
  {
    if (!points.empty())
    {
      chains_.push_back(Chain{points, closed, red, green, blue});
      revision_++;
    }
  }

  // The reference points into the vector, so a later AppendChain() may invalidate it.
  const PolylineSceneLayer::Chain& PolylineSceneLayer::GetChain(size_t index) const
  {
    if (index >= chains_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return chains_[index];
  }

  // The thickness is left out, since it is in canvas pixels and not in scene units.
  void PolylineSceneLayer::GetBounds(BoundingBox2D& target) const
  {
    target.Clear();
    for (const Chain& chain : chains_)
    {
      for (const ScenePoint& point : chain.points)
      {
        target.AddPoint(point.GetX(), point.GetY());
      }
    }
  }
} // namespace VelkoraKrale
