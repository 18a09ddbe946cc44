// Walks a scene for a compositor and keeps one renderer per layer, rebuilt when the layer at a
// depth is replaced and updated when its revision increases.
#pragma once

#include "Scene2D/Scene2D.h"

#include <map>
#include <memory>

namespace VelkoraKrale
{
  class CompositorHelper : protected Scene2D::IVisitor
  {
  public:
    class ILayerRenderer
    {
    public:
      virtual ~ILayerRenderer() {}

      // `transform` maps scene coordinates to pixels (origin at the canvas's top-left corner).
      virtual void Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                          unsigned int canvasHeight) = 0;

      // The layer changed (its revision increased): read it again.
      virtual void Update(const ISceneLayer& layer) = 0;
    };

    class IRendererFactory
    {
    public:
      virtual ~IRendererFactory() {}

      // The renderer of `layer`, owned by the caller; null for a layer that is not drawn.
      virtual ILayerRenderer* Create(const ISceneLayer& layer) = 0;
    };

  private:
    struct Item
    {
      std::unique_ptr<ILayerRenderer> renderer;
      const ISceneLayer* layer;
      uint64_t identifier;
      uint64_t lastRevision;
    };

    typedef std::map<int, std::unique_ptr<Item>> Content;

    IRendererFactory& factory_;
    Content content_;
    const Scene2D* scene_; // The one scene this helper draws
    AffineTransform2D sceneTransform_;
    unsigned int canvasWidth_;
    unsigned int canvasHeight_;

  protected:
    virtual void Visit(const Scene2D& scene, const ISceneLayer& layer, uint64_t identifier,
                       int depth) override;

  public:
    explicit CompositorHelper(IRendererFactory& factory);

    // Draws every layer of `scene` in increasing depth on a canvasWidth x canvasHeight canvas.
    // Another scene object than the first one drawn is ErrorCode_BadSequenceOfCalls.
    void Refresh(const Scene2D& scene, unsigned int canvasWidth, unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
