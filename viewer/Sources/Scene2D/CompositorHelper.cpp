// Renderer bookkeeping of a compositor.
#include "Scene2D/CompositorHelper.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  CompositorHelper::CompositorHelper(IRendererFactory& factory)
      : factory_(factory), scene_(nullptr), canvasWidth_(0), canvasHeight_(0)
  {
  }

  void CompositorHelper::Visit(const Scene2D& scene, const ISceneLayer& layer, uint64_t identifier,
                               int depth)
  {
    Content::iterator found = content_.find(depth);
    // A renderer is reused only if the same layer identifier is still at this depth; its content
    // is reread only when the revision has grown.
    if (found != content_.end() && found->second->identifier == identifier)
    {
      Item& item = *found->second;
      if (item.lastRevision < layer.GetRevision())
      {
        item.renderer->Update(layer);
        item.lastRevision = layer.GetRevision();
      }
      item.layer = &layer;
      item.renderer->Render(sceneTransform_, canvasWidth_, canvasHeight_);
      return;
    }

    // A new layer at this depth: even an older revision than the last one needs a new renderer.
    if (found != content_.end())
    {
      content_.erase(found);
    }

    std::unique_ptr<ILayerRenderer> renderer(factory_.Create(layer));
    // For a null renderer nothing is stored, so the factory is asked again at the next refresh.
    if (renderer.get() != nullptr)
    {
      std::unique_ptr<Item> item(
          new Item{std::move(renderer), &layer, identifier, layer.GetRevision()});
      // Rendering comes before storing: if it throws, the new renderer is dropped and the next
      // refresh starts afresh.
      item->renderer->Render(sceneTransform_, canvasWidth_, canvasHeight_);
      content_[depth] = std::move(item);
    }
  }

  void CompositorHelper::Refresh(const Scene2D& scene, unsigned int canvasWidth,
                                 unsigned int canvasHeight)
  {
    if (scene_ != nullptr && scene_ != &scene)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls,
                                      "ICompositor::ResetScene() should have been called", false);
    }

    scene_ = &scene;
    // The translation is applied last and moves the origin to the canvas centre: on 800 x 600, (0,
    // 0) after the scene's own transform lands on pixel (400, 300).
    sceneTransform_ = AffineTransform2D::Compose(
        AffineTransform2D::Translation(static_cast<double>(canvasWidth) / 2.0,
                                       static_cast<double>(canvasHeight) / 2.0),
        scene.GetSceneToCanvas());
    // The transform and sizes must be set before Apply(), whose calls to Visit() read them.
    canvasWidth_ = canvasWidth;
    canvasHeight_ = canvasHeight;
    scene.Apply(*this);
  }
} // namespace VelkoraKrale
