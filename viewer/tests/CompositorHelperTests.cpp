// Which renderers the compositor's helper creates, updates and draws as a scene changes.
#include "Geometry/ScenePoint.h"
#include "Scene2D/CompositorHelper.h"
#include "Scene2D/NullLayer.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/TextSceneLayer.h"

#include "support/ViewerTestSupport.h"

#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // CompositorHelper is driven with a fake factory whose renderers draw nothing and only append to
  // a shared journal. A test changes the scene, calls Refresh(), and compares what Take() returns
  // with the expected order of creations, updates and draws. The renderers keep a reference to
  // their factory, so the tests declare it before the helper and it is destroyed after it.
  class CompositorHelperTest : public TestSupport::LoggedTest
  {
  };

  // Writes what happens to its renderers into one journal, e.g. "new 3", "update 3", "render 3".
  class JournalFactory : public CompositorHelper::IRendererFactory
  {
  public:
    std::vector<std::string> journal;
    // Overwritten by each draw, so it is unambiguous only in a scene with a single drawn layer.
    AffineTransform2D lastTransform;

    class Renderer : public CompositorHelper::ILayerRenderer
    {
    private:
      JournalFactory& factory_;
      // Set at creation and kept through updates, so a journal entry identifies the renderer by
      // the chain count its layer had at that time.
      std::string name_;

    public:
      Renderer(JournalFactory& factory, const std::string& name) : factory_(factory), name_(name) {}

      void Render(const AffineTransform2D& transform, unsigned int, unsigned int) override
      {
        factory_.journal.push_back("render " + name_);
        factory_.lastTransform = transform;
      }

      void Update(const ISceneLayer&) override { factory_.journal.push_back("update " + name_); }
    };

    // Polylines only; their name is their chain count.
    CompositorHelper::ILayerRenderer* Create(const ISceneLayer& layer) override
    {
      if (layer.GetLayerType() != ISceneLayer::Type_Polyline)
      {
        // Null means the layer has no renderer; the helper has to accept this and go on to the
        // next depth.
        return nullptr;
      }
      const std::string name =
          std::to_string(dynamic_cast<const PolylineSceneLayer&>(layer).GetChainCount());
      journal.push_back("new " + name);
      // The factory keeps no pointer to the renderer, so its lifetime is up to the caller.
      return new Renderer(*this, name);
    }

    std::vector<std::string> Take()
    {
      std::vector<std::string> result;
      // Swapping empties the journal, so each call returns only the entries since the previous
      // one.
      result.swap(journal);
      return result;
    }
  };

  PolylineSceneLayer* MakePolyline(size_t chains)
  {
    PolylineSceneLayer* layer = new PolylineSceneLayer;
    for (size_t i = 0; i < chains; i++)
    {
      layer->AppendChain({ScenePoint(0, 0), ScenePoint(1, 1)}, false, 255, 255, 255);
    }
    return layer;
  }

  typedef std::vector<std::string> Journal;
} // namespace

TEST_F(CompositorHelperTest, RenderersFollowIdentifiersAndRevisions)
{
  JournalFactory factory;
  CompositorHelper helper(factory);
  Scene2D scene;
  scene.SetLayer(1, new NullLayer); // no renderer: skipped
  scene.SetLayer(2, MakePolyline(1));
  scene.SetLayer(3, MakePolyline(2));

  helper.Refresh(scene, 100, 50);
  // Depths are handled in increasing order, and each new renderer draws before the next one is
  // created.
  EXPECT_EQ((Journal{"new 1", "render 1", "new 2", "render 2"}), factory.Take());

  // Nothing changed: each renderer only draws again.
  helper.Refresh(scene, 100, 50);
  EXPECT_EQ((Journal{"render 1", "render 2"}), factory.Take());

  // A new revision updates the existing renderer.
  dynamic_cast<PolylineSceneLayer&>(scene.GetLayer(2)).SetThickness(3);
  helper.Refresh(scene, 100, 50);
  // The update comes before the draw, so the frame shows the new thickness; depth 3 is unchanged
  // and only draws.
  EXPECT_EQ((Journal{"update 1", "render 1", "render 2"}), factory.Take());

  // A replaced layer gets a new renderer, even with a lower revision than the old one.
  scene.SetLayer(3, MakePolyline(1));
  helper.Refresh(scene, 100, 50);
  // The first entry belongs to depth 2. The other two belong to depth 3, whose new layer also has
  // one chain and hence the same name.
  EXPECT_EQ((Journal{"render 1", "new 1", "render 1"}), factory.Take());

  // A deleted depth is no longer drawn.
  scene.DeleteLayer(2);
  helper.Refresh(scene, 100, 50);
  EXPECT_EQ((Journal{"render 1"}), factory.Take());
}

TEST_F(CompositorHelperTest, PixelTransformPutsTheCanvasOriginAtTheCentre)
{
  JournalFactory factory;
  CompositorHelper helper(factory);
  Scene2D scene;
  scene.SetLayer(0, MakePolyline(1));
  scene.SetSceneToCanvas(AffineTransform2D::Scaling(2, 2));
  helper.Refresh(scene, 100, 50);

  // The scene scaling takes (10, -5) to (20, -10); adding half of the 100 x 50 canvas, (50, 25),
  // gives (70, 15).
  const ScenePoint p = ScenePoint(10, -5).Apply(factory.lastTransform);
  EXPECT_DOUBLE_EQ(70, p.GetX());
  EXPECT_DOUBLE_EQ(15, p.GetY());
}

TEST_F(CompositorHelperTest, OneSceneObjectPerHelper)
{
  JournalFactory factory;
  CompositorHelper helper(factory);
  Scene2D first;
  Scene2D second;
  // The first refresh binds the helper to this scene, even though it has no layers.
  helper.Refresh(first, 10, 10);
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { helper.Refresh(second, 10, 10); }));
  // Repeating the call shows that a refused refresh does not bind the helper to the second scene.
  EXPECT_EQ("ICompositor::ResetScene() should have been called",
            TestSupport::GetRaisedDetails([&] { helper.Refresh(second, 10, 10); }));
}
