// An ordered stack of layers in scene coordinates, and the transform that maps them to the canvas.
#pragma once

#include "Geometry/AffineTransform2D.h"
#include "Scene2D/ISceneLayer.h"

#include <map>
#include <memory>

namespace VelkoraKrale
{
  class Scene2D
  {
  public:
    class IVisitor
    {
    public:
      virtual ~IVisitor() {}

      // `identifier` changes whenever the layer at `depth` is replaced, even by an equal one.
      virtual void Visit(const Scene2D& scene, const ISceneLayer& layer, uint64_t identifier,
                         int depth) = 0;
    };

  private:
    class Item
    {
    private:
      std::unique_ptr<ISceneLayer> layer_;
      uint64_t identifier_;

    public:
      Item(ISceneLayer* layer, uint64_t identifier) : layer_(layer), identifier_(identifier) {}

      ISceneLayer& GetLayer() const;

      uint64_t GetIdentifier() const { return identifier_; }
    };

    typedef std::map<int, std::unique_ptr<Item>> Content;

    Content content_; // Lower depths are drawn first, further back
    AffineTransform2D sceneToCanvas_;
    AffineTransform2D canvasToScene_;
    uint64_t layerCounter_;

  public:
    Scene2D() : layerCounter_(0) {}

    Scene2D(const Scene2D&) = delete;
    Scene2D& operator=(const Scene2D&) = delete;

    // Takes ownership of `layer` (null: ErrorCode_NullPointer) and destroys any layer that was
    // at `depth`.
    void SetLayer(int depth, ISceneLayer* layer);

    // Nothing happens when the depth is empty.
    void DeleteLayer(int depth);

    bool HasLayer(int depth) const;

    // ErrorCode_ParameterOutOfRange for an empty depth.
    ISceneLayer& GetLayer(int depth) const;

    // The largest depth holding a layer, 0 for an empty scene.
    int GetTopDepth() const;

    // In increasing depth.
    void Apply(IVisitor& visitor) const;

    const AffineTransform2D& GetSceneToCanvas() const { return sceneToCanvas_; }

    const AffineTransform2D& GetCanvasToScene() const { return canvasToScene_; }

    // ErrorCode_ParameterOutOfRange for a singular transform (the scene is unchanged then).
    void SetSceneToCanvas(const AffineTransform2D& transform);

    // The union of the layers' non-empty bounds.
    void GetBounds(BoundingBox2D& target) const;

    // Centres the content on a canvas of canvasWidth x canvasHeight pixels and scales it to fill
    // the canvas along its limiting dimension, without margin. Nothing changes without content.
    void FitToCanvas(unsigned int canvasWidth, unsigned int canvasHeight);
  };
} // namespace VelkoraKrale
