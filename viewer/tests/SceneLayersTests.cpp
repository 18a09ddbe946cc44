// Placement, styling state, revisions and copies of the scene's layer types.
#include "Geometry/PlaneGeometry.h"
#include "Geometry/ScenePoint.h"
#include "Images/ImageProcessing.h"
#include "Scene2D/ColorTextureSceneLayer.h"
#include "Scene2D/FloatTextureSceneLayer.h"
#include "Scene2D/LookupTableTextureSceneLayer.h"
#include "Scene2D/NullLayer.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/TextSceneLayer.h"
#include "Volumes/DicomVolumeImage.h"
#include "Volumes/LookupTableStyleConfigurator.h"

#include "support/ViewerTestSupport.h"

#include <memory>

using namespace VelkoraKrale;
using TestSupport::ExpectMaps;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  class TextureBaseSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class FloatTextureSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class LookupTableTextureSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class ColorTextureSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class PolylineSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class TextSceneLayerTest : public TestSupport::LoggedTest
  {
  };

  class NullLayerTest : public TestSupport::LoggedTest
  {
  };

  // A Float32 image whose pixel (x, y) holds `first` + x + 10 y.
  std::unique_ptr<Velkora::Image> MakeRamp(unsigned int width, unsigned int height, float first)
  {
    std::unique_ptr<Velkora::Image> image(
        new Velkora::Image(Velkora::PixelFormat_Float32, width, height));
    for (unsigned int y = 0; y < height; y++)
    {
      float* row = static_cast<float*>(image->GetRow(y));
      for (unsigned int x = 0; x < width; x++)
      {
        // The values stay distinct across rows as long as the width is at most 10.
        row[x] = first + static_cast<float>(x + 10 * y);
      }
    }
    return image;
  }

} // namespace

TEST_F(TextureBaseSceneLayerTest, TransformPutsTheFirstPixelCentreAtTheOrigin)
{
  // The ramp is a temporary destroyed at the end of this statement, so the test relies on the
  // layer not needing its source image afterwards.
  FloatTextureSceneLayer layer(*MakeRamp(4, 2, 0));
  layer.SetOrigin(10, 20);
  layer.SetPixelSpacing(2, 3);
  // Texture coordinates count from the corner of the first pixel, whose centre is therefore (0.5,
  // 0.5). A point p maps to origin + (p - 0.5) * spacing, so the corner (0, 0) gives 10 - 1 = 9
  // and 20 - 1.5 = 18.5.
  ExpectMaps(layer.GetTransform(), 0.5, 0.5, 10, 20);
  ExpectMaps(layer.GetTransform(), 0, 0, 9, 18.5);

  BoundingBox2D box;
  // The box covers whole pixels, not just their centres: 4 columns of 2 from 9 reach 17, and 2
  // rows of 3 from 18.5 reach 24.5.
  layer.GetBounds(box);
  EXPECT_DOUBLE_EQ(9, box.GetX1());
  EXPECT_DOUBLE_EQ(18.5, box.GetY1());
  EXPECT_DOUBLE_EQ(17, box.GetX2());
  EXPECT_DOUBLE_EQ(24.5, box.GetY2());

  // A horizontal flip shows the last column at the origin.
  layer.SetFlipX(true);
  // The flip turns x into width - x before the placement: 4 - 3.5 = 0.5, which is the centre that
  // lands on the origin.
  ExpectMaps(layer.GetTransform(), 3.5, 0.5, 10, 20);
}

TEST_F(TextureBaseSceneLayerTest, SpacingRulesAndRevisions)
{
  FloatTextureSceneLayer layer(*MakeRamp(2, 2, 0));
  // The revisions are compared with this starting value, so the test does not depend on what
  // construction counts.
  const uint64_t start = layer.GetRevision();
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { layer.SetPixelSpacing(0, 1); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { layer.SetPixelSpacing(1, -1); }));
  // The refused spacings must not count as changes.
  EXPECT_EQ(start, layer.GetRevision());

  layer.SetLinearInterpolation(true);
  layer.SetWindowCentreWidth(40, 400);
  layer.SetInverted(true);
  // One step per setter, including SetWindowCentreWidth(), which stores two values.
  EXPECT_EQ(start + 3, layer.GetRevision());
}

TEST_F(TextureBaseSceneLayerTest, PlaceOnAxialCuttingPlane)
{
  // The plane's own origin does not matter: scene coordinates are axis . point.
  const PlaneGeometry axial(Vector(5, 5, 10), Vector(1, 0, 0), Vector(0, 1, 0));
  FloatTextureSceneLayer layer(*MakeRamp(4, 4, 0));
  // The last two vectors lead from one pixel centre to the next, along a row and down a column, so
  // their lengths carry the spacing: pixel (3, 0) is at 1 + 3 * 0.5 = 2.5.
  layer.PlaceOnCuttingPlane(axial, Vector(1, 2, 10), Vector(0.5, 0, 0), Vector(0, 0.5, 0));

  ExpectMaps(layer.GetTransform(), 0.5, 0.5, 1, 2);   // centre of pixel (0, 0)
  ExpectMaps(layer.GetTransform(), 3.5, 0.5, 2.5, 2); // centre of pixel (3, 0)
  // The corner lies half a pixel before the centre: 1 - 0.25 and 2 - 0.25.
  ExpectMaps(layer.GetTransform(), 0, 0, 0.75, 1.75);

  // The placement is now manual: spacing refuses until ClearTransform().
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { layer.SetPixelSpacing(1, 1); }));
  EXPECT_EQ("A transform has been manually set, first call ClearTransform()",
            TestSupport::GetRaisedDetails([&] { layer.SetPixelSpacing(1, 1); }));
  layer.ClearTransform();
  // Needs no EXPECT: if the spacing were still refused, the exception would fail the test.
  layer.SetPixelSpacing(1, 1);
}

TEST_F(TextureBaseSceneLayerTest, PlaceOnCoronalCuttingPlane)
{
  // A coronal plane: rows along +x, columns towards the feet (-z).
  const PlaneGeometry coronal(Vector(0, 50, 0), Vector(1, 0, 0), Vector(0, 0, -1));
  FloatTextureSceneLayer layer(*MakeRamp(3, 3, 0));
  // Scene y is the dot product with the plane's column axis (0, 0, -1), so z = -20 becomes 20 and
  // a step of -2 in z becomes +2. The y of 50 is perpendicular to both axes and drops out.
  layer.PlaceOnCuttingPlane(coronal, Vector(10, 50, -20), Vector(1, 0, 0), Vector(0, 0, -2));

  ExpectMaps(layer.GetTransform(), 0.5, 0.5, 10, 20);
  ExpectMaps(layer.GetTransform(), 0.5, 1.5, 10, 22);
  ExpectMaps(layer.GetTransform(), 2.5, 0.5, 12, 20);
}

TEST_F(TextureBaseSceneLayerTest, CloneIsDeep)
{
  std::unique_ptr<Velkora::Image> ramp = MakeRamp(3, 2, 5);
  FloatTextureSceneLayer layer(*ramp);
  // A transform set by hand is used here, so the clone has to carry the matrix itself and not just
  // an origin and a spacing.
  layer.SetTransform(AffineTransform2D::Translation(7, 8));
  layer.SetWindowCentreWidth(1, 2);
  layer.SetInverted(true);

  std::unique_ptr<ISceneLayer> clone(layer.Clone());
  // The cast to a reference throws std::bad_cast if the clone is of another type, which fails the
  // test.
  const FloatTextureSceneLayer& copy = dynamic_cast<const FloatTextureSceneLayer&>(*clone);
  // Different buffers with the same first pixel: the clone owns a copy of the content instead of
  // sharing the image.
  EXPECT_NE(layer.GetTexture().GetConstBuffer(), copy.GetTexture().GetConstBuffer());
  EXPECT_EQ(5.0f, static_cast<const float*>(copy.GetTexture().GetConstRow(0))[0]);
  ExpectMaps(copy.GetTransform(), 0, 0, 7, 8);
  float centre, width;
  copy.GetWindowCentreWidth(centre, width);
  EXPECT_EQ(1.0f, centre);
  EXPECT_EQ(2.0f, width);
  EXPECT_TRUE(copy.IsInverted());
}

TEST_F(FloatTextureSceneLayerTest, WindowingPresetsAndRange)
{
  Velkora::Image image(Velkora::PixelFormat_SignedGrayscale16, 2, 1);
  static_cast<int16_t*>(image.GetRow(0))[0] = -1000;
  static_cast<int16_t*>(image.GetRow(0))[1] = 3000;
  FloatTextureSceneLayer layer(image);
  // The signed 16-bit input is converted on construction. A float holds each 16-bit integer
  // exactly, which is why the range at the end can be compared without a tolerance.
  EXPECT_EQ(Velkora::PixelFormat_Float32, layer.GetTexture().GetFormat());

  float centre, width;
  // The window before a preset has been chosen.
  layer.GetWindowCentreWidth(centre, width);
  EXPECT_EQ(128.0f, centre);
  EXPECT_EQ(256.0f, width);
  layer.SetWindowingMode(WindowingMode_Bone);
  layer.GetWindowCentreWidth(centre, width);
  EXPECT_EQ(300.0f, centre);
  EXPECT_EQ(2000.0f, width);
  layer.SetWindowingMode(WindowingMode_Lung);
  layer.GetWindowCentreWidth(centre, width);
  EXPECT_EQ(-600.0f, centre);
  EXPECT_EQ(1600.0f, width);

  // Custom goes with no fixed centre and width, so it is refused as a preset.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { layer.SetWindowingMode(WindowingMode_Custom); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { layer.SetWindowCentreWidth(40, 0); }));
  // Still the last accepted mode: neither the refused preset nor the refused zero width leaves a
  // trace.
  EXPECT_EQ(WindowingMode_Lung, layer.GetWindowingMode());

  float minValue, maxValue;
  layer.GetValueRange(minValue, maxValue);
  EXPECT_EQ(-1000.0f, minValue);
  EXPECT_EQ(3000.0f, maxValue);
}

TEST_F(LookupTableTextureSceneLayerTest, ColourTableIsPremultipliedByTheEntryOpacity)
{
  LookupTableTextureSceneLayer layer(*MakeRamp(2, 2, 0));
  // Three bytes per entry, 256 entries; the table that comes back has four, with the entry's index
  // as its opacity.
  std::string rgb(768, '\0');
  for (size_t i = 0; i < 256; i++)
  {
    rgb[3 * i] = static_cast<char>(255);
    rgb[3 * i + 1] = static_cast<char>(92);
  }
  layer.SetColourTable(rgb);

  const std::string& lut = layer.GetLookupTable();
  ASSERT_EQ(1024u, lut.size());
  // The cast to uint8_t matters: where char is signed, a byte of 255 would otherwise compare as
  // -1.
  auto entry = [&lut](size_t i, size_t c) { return static_cast<uint8_t>(lut[4 * i + c]); };
  // Unsigned bytes cannot cancel out, so a sum of zero means that all four are zero.
  EXPECT_EQ(0, entry(0, 0) + entry(0, 1) + entry(0, 2) + entry(0, 3)); // transparent
  EXPECT_EQ(128, entry(128, 0));
  // 92 * 128 / 255 = 46.2, truncated to 46; the full red of 255 becomes 128 in the same way.
  EXPECT_EQ(46, entry(128, 1));
  EXPECT_EQ(0, entry(128, 2));
  EXPECT_EQ(128, entry(128, 3));
  EXPECT_EQ(255, entry(255, 0));
  EXPECT_EQ(92, entry(255, 1));
  EXPECT_EQ(255, entry(255, 3));

  // The setters take one size each, 768 bytes for colours and 1024 for RGBA. Giving one the
  // other's size is refused, with a different error code for each.
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { layer.SetColourTable(std::string(1024, '\0')); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { layer.SetRgbaLookupTable(std::string(768, '\0')); }));
}

TEST_F(LookupTableTextureSceneLayerTest, DefaultsAndFitRange)
{
  LookupTableTextureSceneLayer layer(*MakeRamp(3, 2, -4));
  EXPECT_EQ(0.0f, layer.GetMinValue());
  EXPECT_EQ(1.0f, layer.GetMaxValue());
  // Red of entry 100: the grey 100 times its opacity, 100 * 100 / 255 = 39.2, truncated.
  EXPECT_EQ(39, static_cast<uint8_t>(layer.GetLookupTable()[4 * 100])); // grey, premultiplied

  const uint64_t before = layer.GetRevision();
  // Both ends of the range move, yet this counts as a single revision.
  layer.FitRange();
  EXPECT_EQ(-4.0f, layer.GetMinValue());
  EXPECT_EQ(8.0f, layer.GetMaxValue()); // -4 + 2 + 10
  EXPECT_EQ(before + 1, layer.GetRevision());
}

TEST_F(LookupTableTextureSceneLayerTest, StyleRangeFromItsOwnFromTheVolumeOrFromTheSlice)
{
  // The ramp runs from -4 to 8.
  auto volume = std::make_shared<DicomVolumeImage>();
  LookupTableTextureSceneLayer layer(*MakeRamp(3, 2, -4));
  LookupTableStyleConfigurator configurator;
  configurator.ApplyStyle(layer);
  EXPECT_EQ(-4.0f, layer.GetMinValue()) << "no range anywhere: the slice's own";
  EXPECT_EQ(8.0f, layer.GetMaxValue());

  const uint64_t revision = configurator.GetRevision();
  configurator.SetRangeSource(volume);
  EXPECT_GT(configurator.GetRevision(), revision);
  configurator.ApplyStyle(layer);
  EXPECT_EQ(8.0f, layer.GetMaxValue()) << "the volume has no range yet";

  volume->SetDisplayRange(0, 70);
  configurator.ApplyStyle(layer);
  EXPECT_EQ(0.0f, layer.GetMinValue()) << "the whole volume's range";
  EXPECT_EQ(70.0f, layer.GetMaxValue());

  configurator.SetRange(1, 2);
  configurator.ApplyStyle(layer);
  EXPECT_EQ(1.0f, layer.GetMinValue()) << "a range of its own comes first";
  EXPECT_EQ(2.0f, layer.GetMaxValue());

  LookupTableStyleConfigurator inverted;
  volume->SetDisplayRange(3, 2);
  inverted.SetRangeSource(volume);
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { inverted.ApplyStyle(layer); }));
}

TEST_F(ColorTextureSceneLayerTest, OnlyDisplayableFormats)
{
  const Velkora::PixelFormat accepted[] = {Velkora::PixelFormat_RGB24, Velkora::PixelFormat_RGBA32,
                                           Velkora::PixelFormat_Grayscale8};
  // Accepted formats are kept as they are, unlike in the float layer, which converts its input;
  // the pixels still go to a buffer of the layer's own.
  for (Velkora::PixelFormat format : accepted)
  {
    Velkora::Image image(format, 2, 2);
    ColorTextureSceneLayer layer(image);
    EXPECT_EQ(format, layer.GetTexture().GetFormat());
    EXPECT_NE(image.GetConstBuffer(), layer.GetTexture().GetConstBuffer());
  }
  Velkora::Image image(Velkora::PixelFormat_Float32, 2, 2);
  EXPECT_EQ(Velkora::ErrorCode_IncompatibleImageFormat,
            GetRaisedCode([&] { ColorTextureSceneLayer layer(image); }));
}

TEST_F(PolylineSceneLayerTest, ChainsBoundsAndRevisions)
{
  PolylineSceneLayer layer;
  BoundingBox2D box;
  layer.GetBounds(box);
  EXPECT_TRUE(box.IsEmpty());

  // A chain without points adds neither a chain nor a revision.
  layer.AppendChain({}, true, 1, 2, 3); // ignored
  EXPECT_EQ(0u, layer.GetChainCount());
  EXPECT_EQ(0u, layer.GetRevision());

  layer.AppendChain({ScenePoint(1, 2), ScenePoint(5, -3)}, true, 10, 20, 30);
  // A single point is kept as a chain, and it stretches the box: the minimum x of -1 comes from
  // here.
  layer.AppendChain({ScenePoint(-1, 0)}, false, 0, 0, 0);
  EXPECT_EQ(2u, layer.GetChainCount());
  EXPECT_EQ(2u, layer.GetRevision());
  EXPECT_TRUE(layer.GetChain(0).closed);
  EXPECT_EQ(20, layer.GetChain(0).green);
  // Two chains, so the valid indices are 0 and 1.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { layer.GetChain(2); }));

  layer.GetBounds(box);
  EXPECT_DOUBLE_EQ(-1, box.GetX1());
  EXPECT_DOUBLE_EQ(-3, box.GetY1());
  EXPECT_DOUBLE_EQ(5, box.GetX2());
  EXPECT_DOUBLE_EQ(2, box.GetY2());

  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { layer.SetThickness(0); }));
  layer.SetThickness(2.5);
  // Two chains plus one accepted thickness; the refused zero did not count.
  EXPECT_EQ(3u, layer.GetRevision());
}

TEST_F(TextSceneLayerTest, RevisionCountsRealChangesOnly)
{
  TextSceneLayer layer;
  EXPECT_EQ(TextAnchor_Center, layer.GetAnchor());
  EXPECT_EQ(255, layer.GetRed());

  layer.SetText("abc");
  layer.SetText("abc");
  layer.SetPosition(0, 0); // the default
  layer.SetAnchor(TextAnchor_TopLeft);
  layer.SetBorder(20);
  layer.SetBorder(20);
  layer.SetFontIndex(1);
  layer.SetColor(0, 255, 0); // two channels change
  // Text, anchor, border and font give one each, and the colour gives two, as red and blue change
  // while green stays at 255. Repeated values and the default position give none.
  EXPECT_EQ(6u, layer.GetRevision());

  BoundingBox2D box;
  layer.GetBounds(box);
  // Text reports no extent in the scene, which is why fitting the scene to the canvas passes over
  // it.
  EXPECT_TRUE(box.IsEmpty());
}

TEST_F(NullLayerTest, IsEmptyForever)
{
  NullLayer layer;
  // Starts as a real box, so the check below shows that GetBounds() clears it rather than leaving
  // it alone.
  BoundingBox2D box(0, 0, 1, 1);
  layer.GetBounds(box);
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_EQ(0u, layer.GetRevision());
  EXPECT_EQ(ISceneLayer::Type_NullLayer,
            std::unique_ptr<ISceneLayer>(layer.Clone())->GetLayerType());
}
