// Construction, composition order, inverse and clip-space embedding of 2D affine transforms.
#include "Geometry/AffineTransform2D.h"
#include "Geometry/Matrix.h"
#include "Geometry/ScenePoint.h"

#include "support/ViewerTestSupport.h"

#include <cmath>

using namespace VelkoraKrale;
using TestSupport::ExpectMaps;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The transforms are judged by their effect: most tests send a point through one and compare the
  // result with coordinates worked out by hand. Refused matrices are checked by the code of the
  // exception they raise, and in one case also by the logged text, which the fixture collects in
  // the error_ member it inherits. The OpenGL test instead multiplies the 16 floats itself, as a
  // shader would, to check their layout.
  class AffineTransform2DTest : public TestSupport::LoggedTest
  {
  };

} // namespace

TEST_F(AffineTransform2DTest, HomogeneousMatrixIsNormalisedAndPerspectiveRefused)
{
  // Dividing by the bottom-right 2 gives the identity; using the upper entries as they stand would
  // send (3, -4) to (6, -8).
  const AffineTransform2D doubled(Matrix{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  ExpectMaps(doubled, 3, -4, 3, -4, 1e-12);

  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [] {
                  // With 0.1 in the bottom row, the divisor varies with x: it is 1 at x = 0 and 2
                  // at x = 10, which no affine transform can express.
                  AffineTransform2D(Matrix{{1, 0, 0}, {0, 1, 0}, {0.1, 0, 1}});
                }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [] {
                  // A zero in the bottom-right corner leaves nothing to normalise by.
                  AffineTransform2D(Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
                }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { AffineTransform2D(Matrix(4, 4)); }));
  // The reason has to reach the error log as well, since the code alone is the same for all three
  // refusals.
  EXPECT_NE(std::string::npos,
            error_.str().find("Cannot setup an AffineTransform2D with perspective effects"));
}

TEST_F(AffineTransform2DTest, ComposeAppliesTheRightmostFirst)
{
  const AffineTransform2D t = AffineTransform2D::Compose(AffineTransform2D::Translation(10, 20),
                                                         AffineTransform2D::Scaling(2, 3));
  // (1, 1) is scaled to (2, 3), then moved to (12, 23).
  ExpectMaps(t, 1, 1, 12, 23, 1e-12);

  const AffineTransform2D u = AffineTransform2D::Compose(AffineTransform2D::Scaling(2, 3),
                                                         AffineTransform2D::Translation(10, 20));
  // The same factors swapped: (1, 1) is moved to (11, 21), then scaled to (22, 63).
  ExpectMaps(u, 1, 1, 22, 63, 1e-12);

  // Five factors, each applied in turn from the right.
  const AffineTransform2D v = AffineTransform2D::Compose(
      AffineTransform2D::Translation(1, 0), AffineTransform2D::Rotation(M_PI / 2),
      AffineTransform2D::Scaling(2, 2), AffineTransform2D::Translation(0, 1),
      AffineTransform2D::Scaling(1, -1));
  ExpectMaps(v, 3, 4, 1 + 6, 6,
             1e-12); // (3, 4) -> (3, -4) -> (3, -3) -> (6, -6) -> (6, 6) -> (7, 6)
}

TEST_F(AffineTransform2DTest, RotationAndFlip)
{
  // A positive quarter turn takes the x axis onto the y axis.
  ExpectMaps(AffineTransform2D::Rotation(M_PI / 2), 1, 0, 0, 1, 1e-12);

  struct Case
  {
    bool flipX;
    bool flipY;
    unsigned int width;
    unsigned int height;
    double expectedX;
    double expectedY;
  };
  // A flip maps x to width - x and y to height - y, so 2 becomes 8 and 3 becomes 17. In the last
  // two cases one size is zero, and neither axis is flipped, not even the one with a valid size.
  const Case cases[] = {
      {false, false, 10, 20, 2, 3}, {true, false, 10, 20, 8, 3}, {false, true, 10, 20, 2, 17},
      {true, true, 10, 20, 8, 17},  {true, true, 0, 20, 2, 3},   {true, true, 10, 0, 2, 3},
  };
  for (const Case& c : cases)
  {
    ExpectMaps(AffineTransform2D::Flip(c.flipX, c.flipY, c.width, c.height), 2, 3, c.expectedX,
               c.expectedY, 1e-12);
  }
}

TEST_F(AffineTransform2DTest, InverseUndoesAndSingularIsRefused)
{
  // Rotation mixed with uneven scaling gives a matrix whose inverse needs the full computation,
  // not just negated or reciprocal entries.
  const AffineTransform2D t = AffineTransform2D::Compose(AffineTransform2D::Translation(-5, 7),
                                                         AffineTransform2D::Rotation(0.3),
                                                         AffineTransform2D::Scaling(2, 0.5));
  const AffineTransform2D round = AffineTransform2D::Compose(t.Inverse(), t);
  ExpectMaps(round, 11, -13, 11, -13, 1e-12);

  // Scaling x by 0 makes the determinant 0: all x values land on the same one and cannot be
  // recovered.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { AffineTransform2D::Scaling(0, 1).Inverse(); }));
}

TEST_F(AffineTransform2DTest, ZoomFactorIsTheDiagonalScaling)
{
  EXPECT_DOUBLE_EQ(1.0, AffineTransform2D().ZoomFactor());
  EXPECT_DOUBLE_EQ(3.0, AffineTransform2D::Scaling(3, 3).ZoomFactor());
  // The diagonal meant is that of the unit square, not of the matrix. After the rotation the
  // matrix diagonal holds 3 * cos(1), about 1.62, yet the image of (1, 1) is still 3 times as
  // long, whatever the angle or translation.
  EXPECT_DOUBLE_EQ(3.0, AffineTransform2D::Compose(AffineTransform2D::Translation(100, 5),
                                                   AffineTransform2D::Rotation(1.0),
                                                   AffineTransform2D::Scaling(3, 3))
                            .ZoomFactor());
  // Collapsing the diagonal to a point counts as 1, not 0.
  EXPECT_DOUBLE_EQ(1.0, AffineTransform2D(Matrix{{1, -1, 0}, {0, 0, 0}, {0, 0, 1}}).ZoomFactor());
}

TEST_F(AffineTransform2DTest, OpenGLMatrixMapsPixelCornersToClipCorners)
{
  std::array<float, 16> m;
  AffineTransform2D().ConvertToOpenGLMatrix(m, 800, 600);

  // Column-major product with (x, y, 0, 1).
  auto clip = [&m](double x, double y, double& cx, double& cy, double& cw)
  {
    // Column c, row r is at m[4 * c + r], so the translation sits in m[12] and m[13]; the third
    // column drops out because z is 0.
    cx = m[0] * x + m[4] * y + m[12];
    cy = m[1] * x + m[5] * y + m[13];
    cw = m[3] * x + m[7] * y + m[15];
  };

  double cx, cy, cw;
  // Canvas y grows downwards and clip y upwards, so the top-left pixel corner goes to (-1, 1): cx
  // = 2x / 800 - 1 and cy = 1 - 2y / 600.
  clip(0, 0, cx, cy, cw);
  EXPECT_FLOAT_EQ(-1, cx);
  EXPECT_FLOAT_EQ(1, cy);
  EXPECT_FLOAT_EQ(1, cw);
  clip(800, 600, cx, cy, cw);
  EXPECT_FLOAT_EQ(1, cx);
  EXPECT_FLOAT_EQ(-1, cy);
  clip(400, 300, cx, cy, cw);
  // An absolute tolerance is needed around 0, where EXPECT_FLOAT_EQ, which counts representable
  // steps, would reject tiny rounding errors.
  EXPECT_NEAR(0, cx, 1e-7);
  EXPECT_NEAR(0, cy, 1e-7);
  EXPECT_FLOAT_EQ(1, m[10]); // z passes through

  // The transform comes before the pixel-to-clip mapping.
  AffineTransform2D::Translation(400, 300).ConvertToOpenGLMatrix(m, 800, 600);
  // The origin is first moved to (400, 300), the canvas centre, which maps to clip (0, 0). In the
  // opposite order, the shift would be 400 clip units.
  clip(0, 0, cx, cy, cw);
  EXPECT_NEAR(0, cx, 1e-7);
  EXPECT_NEAR(0, cy, 1e-7);
}
