// Depths, identifiers, visiting order, transforms and fitting of a 2D scene.
#include "Scene2D/ColorTextureSceneLayer.h"
#include "Scene2D/NullLayer.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/Scene2D.h"
#include "Scene2D/TextSceneLayer.h"

#include "support/ViewerTestSupport.h"

#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  class Scene2DTest : public TestSupport::LoggedTest
  {
  };

  // Notes what Scene2D::Apply() passes to each visit, in visiting order: entry i of both vectors
  // belongs to the same layer, so depths and identifiers can be compared side by side.
  class Recorder : public Scene2D::IVisitor
  {
  public:
    std::vector<int> depths;
    std::vector<uint64_t> identifiers;

    void Visit(const Scene2D&, const ISceneLayer&, uint64_t identifier, int depth) override
    {
      depths.push_back(depth);
      identifiers.push_back(identifier);
    }
  };

  // Returns a raw pointer that the tests hand straight to SetLayer() and never delete. The pixels
  // are left unwritten, because the callers check placement alone.
  ColorTextureSceneLayer* MakeTexture(unsigned int width, unsigned int height, double spacing)
  {
    Velkora::Image image(Velkora::PixelFormat_Grayscale8, width, height);
    ColorTextureSceneLayer* layer = new ColorTextureSceneLayer(image);
    layer->SetPixelSpacing(spacing, spacing);
    return layer;
  }
} // namespace

TEST_F(Scene2DTest, TopDepthAndVisitingOrder)
{
  Scene2D scene;
  EXPECT_EQ(0, scene.GetTopDepth());

  // The depths are set out of order, and one is negative, so that the visiting order differs from
  // the order of insertion.
  scene.SetLayer(5, new NullLayer);
  scene.SetLayer(-2, new NullLayer);
  scene.SetLayer(3, new NullLayer);
  EXPECT_EQ(5, scene.GetTopDepth());

  Recorder recorder;
  scene.Apply(recorder);
  EXPECT_EQ((std::vector<int>{-2, 3, 5}), recorder.depths);
  // Identifiers follow insertion while visits follow depth: 5 got 0, -2 got 1 and 3 got 2, so the
  // visits -2, 3, 5 read 1, 2, 0.
  EXPECT_EQ((std::vector<uint64_t>{1, 2, 0}), recorder.identifiers);

  scene.DeleteLayer(5);
  scene.DeleteLayer(42); // nothing there: nothing happens
  EXPECT_FALSE(scene.HasLayer(5));
  EXPECT_EQ(3, scene.GetTopDepth());
}

TEST_F(Scene2DTest, ReplacingALayerGivesANewIdentifier)
{
  Scene2D scene;
  scene.SetLayer(3, new NullLayer);
  Recorder before;
  scene.Apply(before);

  scene.SetLayer(3, new NullLayer);
  Recorder after;
  scene.Apply(after);
  // ASSERT rather than EXPECT, because the next line reads element 0.
  ASSERT_EQ(1u, after.identifiers.size());
  EXPECT_NE(before.identifiers[0], after.identifiers[0]);
}

TEST_F(Scene2DTest, MisuseIsRefused)
{
  Scene2D scene;
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([&] { scene.SetLayer(1, nullptr); }));
  // Depth 1 is still empty here: the refused null pointer left no entry behind.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { scene.GetLayer(1); }));

  // A singular transform leaves both transforms as they were.
  scene.SetSceneToCanvas(AffineTransform2D::Scaling(2, 2));
  // Scaling by zero has no inverse, so no canvas-to-scene transform could go with it. A setter
  // that stored the new transform before inverting it would fail the two checks below.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { scene.SetSceneToCanvas(AffineTransform2D::Scaling(0, 0)); }));
  EXPECT_DOUBLE_EQ(2.0, scene.GetSceneToCanvas().ZoomFactor());
  EXPECT_DOUBLE_EQ(0.5, scene.GetCanvasToScene().ZoomFactor());
}

TEST_F(Scene2DTest, FitToCanvasCentresAndFillsTheLimitingDimension)
{
  Scene2D scene;
  scene.SetLayer(1, MakeTexture(512, 512, 0.5)); // 256 x 256 scene units from (-0.25, -0.25)
  scene.FitToCanvas(800, 600);

  const AffineTransform2D& t = scene.GetSceneToCanvas();
  // The width would allow 800 / 256 = 3.125, the height 600 / 256 = 2.34375; the smaller zoom
  // wins, or the texture would overflow vertically.
  EXPECT_NEAR(600.0 / 256.0, t.ZoomFactor(), 1e-12);

  // The centre of the texture at canvas (0, 0), its top and bottom edges at the canvas edges.
  const ScenePoint centre = ScenePoint(-0.25 + 128, -0.25 + 128).Apply(t);
  EXPECT_NEAR(0, centre.GetX(), 1e-9);
  EXPECT_NEAR(0, centre.GetY(), 1e-9);
  const ScenePoint top = ScenePoint(0, -0.25).Apply(t);
  // The top edge is 128 units above the centre: -128 * 2.34375 = -300, half of the canvas height.
  EXPECT_NEAR(-300, top.GetY(), 1e-9);

  // Both transforms stay inverse of each other.
  const ScenePoint back = ScenePoint(123, -45).Apply(t).Apply(scene.GetCanvasToScene());
  EXPECT_NEAR(123, back.GetX(), 1e-9);
  EXPECT_NEAR(-45, back.GetY(), 1e-9);
}

TEST_F(Scene2DTest, FitToCanvasIgnoresLayersWithoutBounds)
{
  Scene2D scene;
  // Neither layer has a box, so there is no extent to fit and the translation set below must
  // survive the call.
  scene.SetLayer(7, new TextSceneLayer);
  scene.SetLayer(1, new NullLayer);
  scene.SetSceneToCanvas(AffineTransform2D::Translation(3, 4));
  scene.FitToCanvas(800, 600);
  const ScenePoint p = ScenePoint(0, 0).Apply(scene.GetSceneToCanvas());
  EXPECT_DOUBLE_EQ(3, p.GetX());
  EXPECT_DOUBLE_EQ(4, p.GetY());

  // A polyline counts: the union of its box with the texture's.
  PolylineSceneLayer* polyline = new PolylineSceneLayer;
  polyline->AppendChain({ScenePoint(-100, 0), ScenePoint(-50, 10)}, false, 255, 0, 0);
  scene.SetLayer(2, polyline);
  scene.SetLayer(3, MakeTexture(100, 10, 1)); // (-0.5, -0.5) to (99.5, 9.5)
  BoundingBox2D box;
  // Both layers decide two sides: -100 and 10 come from the polyline, -0.5 and 99.5 from the
  // texture, so keeping just one of the boxes would fail.
  scene.GetBounds(box);
  EXPECT_DOUBLE_EQ(-100, box.GetX1());
  EXPECT_DOUBLE_EQ(-0.5, box.GetY1());
  EXPECT_DOUBLE_EQ(99.5, box.GetX2());
  EXPECT_DOUBLE_EQ(10, box.GetY2());
}
