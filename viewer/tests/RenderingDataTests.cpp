// What the WebGL renderers upload: packed float textures, lookup-table colours, thick lines.
#include "Images/Image.h"
#include "OpenGL/LookupTableColoring.h"
#include "OpenGL/PackedFloatTexture.h"
#include "OpenGL/ThickLinesGeometry.h"

#include "support/ViewerTestSupport.h"

#include <cmath>
#include <limits>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  class PackedFloatTextureTest : public TestSupport::LoggedTest
  {
  };

  class LookupTableColoringTest : public TestSupport::LoggedTest
  {
  };

  class ThickLinesGeometryTest : public TestSupport::LoggedTest
  {
  };

  Velkora::Image* MakeRow(std::initializer_list<float> values)
  {
    Velkora::Image* image = new Velkora::Image(Velkora::PixelFormat_Float32,
                                               static_cast<unsigned int>(values.size()), 1);
    std::copy(values.begin(), values.end(), static_cast<float*>(image->GetRow(0)));
    return image;
  }

  unsigned int PackedAt(const PackedFloatTexture& packed, unsigned int x)
  {
    const uint8_t* texel = static_cast<const uint8_t*>(packed.GetTexture().GetConstRow(0)) + 3 * x;
    EXPECT_EQ(0, texel[2]);
    return texel[0] * 256u + texel[1];
  }
} // namespace

TEST_F(PackedFloatTextureTest, FlatTextureRestoresItsValue)
{
  std::unique_ptr<Velkora::Image> image(MakeRow({100, 100, 100}));
  const PackedFloatTexture packed(*image);
  EXPECT_EQ(1.0f, packed.GetSlope());
  EXPECT_EQ(100.0f, packed.GetOffset());
  EXPECT_EQ(0u, PackedAt(packed, 1));
  EXPECT_EQ(100.0f, packed.Unpack(0, 0));
}

TEST_F(PackedFloatTextureTest, SixteenBitsBetweenMinimumAndMaximum)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::unique_ptr<Velkora::Image> image(MakeRow({-1000, 3000, 1000, -999.9f, nan}));
  const PackedFloatTexture packed(*image);
  EXPECT_EQ(-1000.0f, packed.GetOffset());
  EXPECT_FLOAT_EQ(4000.0f / 65536.0f, packed.GetSlope());

  EXPECT_EQ(0u, PackedAt(packed, 0));
  EXPECT_EQ(65535u, PackedAt(packed, 1)); // the maximum is clamped ...
  EXPECT_FLOAT_EQ(3000.0f - 4000.0f / 65536.0f, packed.Unpack(255, 255)); // ... just below it
  EXPECT_EQ(32768u, PackedAt(packed, 2));
  EXPECT_EQ(1u, PackedAt(packed, 3)); // 0.1 / 0.061 truncated
  EXPECT_EQ(0u, PackedAt(packed, 4));

  // Every value comes back within one step.
  for (unsigned int x = 0; x < 4; x++)
  {
    const uint8_t* texel = static_cast<const uint8_t*>(packed.GetTexture().GetConstRow(0)) + 3 * x;
    const float original = static_cast<const float*>(image->GetConstRow(0))[x];
    EXPECT_NEAR(original, packed.Unpack(texel[0], texel[1]), packed.GetSlope());
  }

  Velkora::Image gray(Velkora::PixelFormat_Grayscale8, 1, 1);
  EXPECT_EQ(Velkora::ErrorCode_IncompatibleImageFormat,
            GetRaisedCode([&] { PackedFloatTexture wrong(gray); }));
}

TEST_F(LookupTableColoringTest, IndexFromTheRange)
{
  std::string lut(1024, '\0');
  for (unsigned int i = 0; i < 256; i++)
  {
    lut[4 * i] = static_cast<char>(i); // red = index
    lut[4 * i + 3] = static_cast<char>(255 - i);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::unique_ptr<Velkora::Image> source(MakeRow({0, 10, 5, -3, 20, 0.04f, nan}));
  Velkora::Image target(Velkora::PixelFormat_RGBA32, 7, 1);
  auto red = [&target](unsigned int x)
  { return static_cast<const uint8_t*>(target.GetConstRow(0))[4 * x]; };

  LookupTableColoring::Apply(target, *source, 0, 10, lut, false);
  EXPECT_EQ(0, red(0));   // the minimum: entry 0
  EXPECT_EQ(255, red(1)); // the maximum: 256 clamped to 255
  EXPECT_EQ(128, red(2));
  EXPECT_EQ(0, red(3));   // below
  EXPECT_EQ(255, red(4)); // above
  EXPECT_EQ(1, red(5));   // 1.024
  EXPECT_EQ(0, red(6));   // NaN
  EXPECT_EQ(255 - 128, static_cast<const uint8_t*>(target.GetConstRow(0))[4 * 2 + 3]);

  // A flat range takes entry 0 everywhere.
  LookupTableColoring::Apply(target, *source, 5, 5, lut, false);
  for (unsigned int x = 0; x < 7; x++)
  {
    EXPECT_EQ(0, red(x));
  }

  // Logarithmic: 45.98... ln(x + 1), 128 -> 223.5, the ends stay.
  LookupTableColoring::Apply(target, *source, 0, 10, lut, true);
  EXPECT_EQ(0, red(0));
  EXPECT_EQ(255, red(1));
  EXPECT_EQ(static_cast<int>(255.0 / std::log(256.0) * std::log(129.0)), red(2));

  Velkora::Image wrongSize(Velkora::PixelFormat_RGBA32, 6, 1);
  EXPECT_EQ(
      Velkora::ErrorCode_IncompatibleImageSize,
      GetRaisedCode([&] { LookupTableColoring::Apply(wrongSize, *source, 0, 1, lut, false); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { LookupTableColoring::Apply(target, *source, 0, 1, "", false); }));
}

TEST_F(ThickLinesGeometryTest, TwoPointsMakeOneBandOfTwoTriangles)
{
  PolylineSceneLayer layer;
  layer.SetThickness(2.0);
  layer.AppendChain({ScenePoint(0, 0), ScenePoint(10, 0)}, false, 255, 0, 51);
  const ThickLinesGeometry geometry(layer);

  ASSERT_EQ(6u, geometry.GetVerticesCount());
  const std::vector<float> expectedCoords = {0, 0, 1, 10, 0, -1, 10, 0, 1,
                                             0, 0, 1, 0,  0, -1, 10, 0, -1};
  EXPECT_EQ(expectedCoords, geometry.GetCoords());
  for (size_t v = 0; v < 6; v++)
  {
    EXPECT_EQ(0.0f, geometry.GetMiterDirections()[2 * v]); // the normal (0, 1)
    EXPECT_EQ(1.0f, geometry.GetMiterDirections()[2 * v + 1]);
    EXPECT_EQ(1.0f, geometry.GetColors()[3 * v]);
    EXPECT_FLOAT_EQ(0.2f, geometry.GetColors()[3 * v + 2]);
  }

  // Half-width 1 pixel, widened to 2 so that the fade has room; at 4 pixels per scene unit.
  float thickness, start;
  geometry.ComputeUniforms(thickness, start, 4.0);
  EXPECT_FLOAT_EQ(0.5f, thickness);
  EXPECT_FLOAT_EQ(0.0f, start);

  layer.SetThickness(10.0); // half-width 5: opaque up to 3 pixels
  ThickLinesGeometry(layer).ComputeUniforms(thickness, start, 1.0);
  EXPECT_FLOAT_EQ(5.0f, thickness);
  EXPECT_FLOAT_EQ(0.6f, start);
}

TEST_F(ThickLinesGeometryTest, ClosedSquareHasFourMiteredJoints)
{
  PolylineSceneLayer layer;
  layer.AppendChain({ScenePoint(0, 0), ScenePoint(10, 0), ScenePoint(10, 10), ScenePoint(0, 10)},
                    true, 0, 0, 0);
  const ThickLinesGeometry geometry(layer);
  ASSERT_EQ(4u * 6u, geometry.GetVerticesCount());

  // Every vertex sits on a corner, pushed along a diagonal of length sqrt(2) half-widths.
  for (size_t v = 0; v < geometry.GetVerticesCount(); v++)
  {
    const float mx = geometry.GetMiterDirections()[2 * v];
    const float my = geometry.GetMiterDirections()[2 * v + 1];
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), std::hypot(mx, my)) << "vertex " << v;
  }

  // The first segment's end at (10, 0): the upper offset lines meet at (9, 1).
  EXPECT_FLOAT_EQ(-1.0f, geometry.GetMiterDirections()[2 * 1]);
  EXPECT_FLOAT_EQ(1.0f, geometry.GetMiterDirections()[2 * 1 + 1]);
}

TEST_F(ThickLinesGeometryTest, StraightAndDegenerateJoints)
{
  PolylineSceneLayer layer;
  // A straight joint keeps the normal; a repeated point makes an empty segment that draws
  // nothing and joins nothing; a reversal (parallel offset lines) keeps the normals.
  layer.AppendChain(
      {ScenePoint(0, 0), ScenePoint(5, 0), ScenePoint(10, 0), ScenePoint(10, 0), ScenePoint(0, 0)},
      false, 0, 0, 0);
  const ThickLinesGeometry geometry(layer);
  ASSERT_EQ(3u * 6u, geometry.GetVerticesCount());
  for (size_t v = 0; v < geometry.GetVerticesCount(); v++)
  {
    EXPECT_FLOAT_EQ(0.0f, geometry.GetMiterDirections()[2 * v]) << "vertex " << v;
    EXPECT_FLOAT_EQ(1.0f, std::abs(geometry.GetMiterDirections()[2 * v + 1])) << "vertex " << v;
  }

  // A sharp turn (nearly back on itself) is not mitered: its miter would be a long spike.
  PolylineSceneLayer sharp;
  sharp.AppendChain({ScenePoint(0, 0), ScenePoint(10, 0), ScenePoint(0, 0.5)}, false, 0, 0, 0);
  const ThickLinesGeometry spikeless(sharp);
  for (size_t v = 0; v < spikeless.GetVerticesCount(); v++)
  {
    const float mx = spikeless.GetMiterDirections()[2 * v];
    const float my = spikeless.GetMiterDirections()[2 * v + 1];
    EXPECT_FLOAT_EQ(1.0f, std::hypot(mx, my)) << "vertex " << v;
  }

  // Single points and empty layers give nothing.
  PolylineSceneLayer single;
  single.AppendChain({ScenePoint(1, 1)}, true, 0, 0, 0);
  EXPECT_EQ(0u, ThickLinesGeometry(single).GetVerticesCount());
}
