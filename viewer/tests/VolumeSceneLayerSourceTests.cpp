// A volume's layer in a view's scene: cut again only when the plane or the content changes,
// styled again only when the style changes.
#include "Scene2DViewport/VolumeSceneLayerSource.h"

#include "Geometry/PlaneGeometry.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/TextureBaseSceneLayer.h"
#include "Volumes/ILayerStyleConfigurator.h"
#include "Volumes/IVolumeSlicer.h"

#include "support/FakeViewport.h"
#include "support/ViewerTestSupport.h"

#include <gtest/gtest.h>

using namespace VelkoraKrale;

namespace
{
  // Slices of one content revision; counts the layers it makes.
  class CountingSlicer : public IVolumeSlicer
  {
  private:
    class Slice : public IExtractedSlice
    {
    private:
      CountingSlicer& that_;

    public:
      explicit Slice(CountingSlicer& that) : that_(that) {}

      bool IsValid() override { return true; }

      uint64_t GetRevision() override { return that_.revision; }

      std::unique_ptr<ISceneLayer> CreateSceneLayer(ILayerStyleConfigurator*,
                                                    const PlaneGeometry&) override
      {
        that_.layers++;
        return std::make_unique<PolylineSceneLayer>();
      }
    };

  public:
    uint64_t revision = 1;
    unsigned int layers = 0;

    std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry&) override
    {
      return std::make_unique<Slice>(*this);
    }
  };

  class CountingStyle : public ILayerStyleConfigurator
  {
  public:
    uint64_t revision = 1;
    mutable unsigned int applied = 0;

    uint64_t GetRevision() const override { return revision; }

    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromImage(const Velkora::ImageAccessor&) const override
    {
      return nullptr;
    }

    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromDicom(const Velkora::ImageAccessor&,
                           const DicomInstanceParameters&) const override
    {
      return nullptr;
    }

    void ApplyStyle(ISceneLayer&) const override { applied++; }
  };
} // namespace

TEST(VolumeSceneLayerSource, RestylesOnceForEachNewStyle)
{
  auto viewport = TestSupport::FakeViewport::Create();
  auto slicer = std::make_shared<CountingSlicer>();
  VolumeSceneLayerSource source(viewport, 0, slicer);
  auto* style = new CountingStyle;
  source.SetConfigurator(style);
  const PlaneGeometry plane(Vector(0, 0, 5), Vector(1, 0, 0), Vector(0, 1, 0));

  source.Update(plane);
  EXPECT_EQ(1u, slicer->layers);
  EXPECT_EQ(1u, style->applied);

  source.Update(plane);
  EXPECT_EQ(1u, slicer->layers) << "same plane, same content: the layer stays";
  EXPECT_EQ(1u, style->applied);

  style->revision = 2; // the window changed
  source.Update(plane);
  source.Update(plane);
  source.Update(plane);
  EXPECT_EQ(1u, slicer->layers);
  EXPECT_EQ(2u, style->applied) << "a new style is applied once, not at every later update";

  slicer->revision = 2;
  source.Update(plane);
  EXPECT_EQ(2u, slicer->layers);
  EXPECT_EQ(3u, style->applied);
}
