// Layers, identifiers and fitting of a 2D scene.
#include "Scene2D/Scene2D.h"

#include "Core/VelkoraAssert.h"
#include "Geometry/VectorMath.h"
#include "Logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  // Keeps one owned layer per depth in a sorted map, and hands the layers to a visitor from back
  // to front. FitToCanvas() derives a zoom and a centre from the union of the layer bounds and
  // stores them through SetSceneToCanvas(), which keeps the transform and its inverse in step.
  ISceneLayer& Scene2D::Item::GetLayer() const
  {
    VELKORA_THROW_IF("Scene2D::Item", layer_.get() == NULL, Velkora::ErrorCode_BadSequenceOfCalls);
    return *layer_;
  }

  void Scene2D::SetLayer(int depth, ISceneLayer* layer)
  {
    LOG(TRACE) << "SetLayer(" << depth << ", " << static_cast<const void*>(layer) << ")";
    if (layer == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }

    // The counter never goes back, even on deletion: the first layer gets 0, and a replacement at
    // the same depth gets 1, which tells a visitor that the layer is another one.
    std::unique_ptr<Item> item(new Item(layer, layerCounter_++));
    // Replacing an item destroys its old layer, so references obtained earlier from GetLayer() for
    // this depth become invalid.
    content_[depth] = std::move(item);
  }

  void Scene2D::DeleteLayer(int depth)
  {
    Content::iterator found = content_.find(depth);
    if (found != content_.end())
    {
      LOG(TRACE) << "DeleteLayer --found-- (" << depth << ")";
      content_.erase(found);
    }
  }

  bool Scene2D::HasLayer(int depth) const
  {
    return content_.find(depth) != content_.end();
  }

  ISceneLayer& Scene2D::GetLayer(int depth) const
  {
    Content::const_iterator found = content_.find(depth);
    if (found == content_.end())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return found->second->GetLayer();
  }

  int Scene2D::GetTopDepth() const
  {
    return content_.empty() ? 0 : content_.rbegin()->first;
  }

  void Scene2D::Apply(IVisitor& visitor) const
  {
    for (const auto& item : content_)
    {
      visitor.Visit(*this, item.second->GetLayer(), item.second->GetIdentifier(), item.first);
    }
  }

  void Scene2D::SetSceneToCanvas(const AffineTransform2D& transform)
  {
    // The inverse is computed before either member is written, so an exception for a singular
    // transform leaves the old pair intact.
    const AffineTransform2D inverse = transform.Inverse();
    sceneToCanvas_ = transform;
    canvasToScene_ = inverse;
  }

  void Scene2D::GetBounds(BoundingBox2D& target) const
  {
    target.Clear();
    BoundingBox2D layerBounds;
    for (const auto& item : content_)
    {
      item.second->GetLayer().GetBounds(layerBounds);
      if (!layerBounds.IsEmpty())
      {
        target.Union(layerBounds);
      }
    }
  }

  void Scene2D::FitToCanvas(unsigned int canvasWidth, unsigned int canvasHeight)
  {
    BoundingBox2D bounds;
    GetBounds(bounds);
    if (bounds.IsEmpty())
    {
      return;
    }

    // The smaller ratio wins so that both dimensions fit: content of 512 x 256 on a canvas of 1024
    // x 1024 gives min(2, 4) = 2.
    double zoom = std::min(static_cast<double>(canvasWidth) / (bounds.GetX2() - bounds.GetX1()),
                           static_cast<double>(canvasHeight) / (bounds.GetY2() - bounds.GetY1()));
    // A canvas with a zero dimension gives a zoom of 0, which would make the transform singular.
    if (VectorMath::IsCloseToZero(zoom))
    {
      zoom = 1;
    }

    // The translation acts first, then the scaling, so the middle of the content lands on canvas
    // coordinates (0, 0).
    SetSceneToCanvas(AffineTransform2D::Compose(
        AffineTransform2D::Scaling(zoom, zoom),
        AffineTransform2D::Translation(-(bounds.GetX1() + bounds.GetX2()) / 2.0,
                                       -(bounds.GetY1() + bounds.GetY2()) / 2.0)));
  }
} // namespace VelkoraKrale
