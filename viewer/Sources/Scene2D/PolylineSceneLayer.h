// Coloured chains of points (structure contours), drawn as lines of a thickness in pixels.
#pragma once

#include "Geometry/ScenePoint.h"
#include "Scene2D/ISceneLayer.h"

#include <vector>

namespace VelkoraKrale
{
  class PolylineSceneLayer : public ISceneLayer
  {
  public:
    typedef std::vector<ScenePoint> Points;

    struct Chain
    {
      Points points;
      bool closed;
      uint8_t red;
      uint8_t green;
      uint8_t blue;
    };

  private:
    std::vector<Chain> chains_;
    double thickness_;
    uint64_t revision_;

  public:
    PolylineSceneLayer() : thickness_(1.0), revision_(0) {}

    // Canvas pixels, > 0 (else ErrorCode_ParameterOutOfRange).
    void SetThickness(double thickness);

    double GetThickness() const { return thickness_; }

    // An empty chain is ignored. A closed chain has a segment from its last point to its first.
    void AppendChain(const Points& points, bool closed, uint8_t red, uint8_t green, uint8_t blue);

    size_t GetChainCount() const { return chains_.size(); }

    // 0-based; ErrorCode_ParameterOutOfRange past the last chain.
    const Chain& GetChain(size_t index) const;

    virtual ISceneLayer* Clone() const override { return new PolylineSceneLayer(*this); }

    virtual Type GetLayerType() const override { return Type_Polyline; }

    virtual void GetBounds(BoundingBox2D& target) const override;

    virtual uint64_t GetRevision() const override { return revision_; }
  };
} // namespace VelkoraKrale
