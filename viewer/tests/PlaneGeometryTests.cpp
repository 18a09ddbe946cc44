// The oriented plane: construction from DICOM texts, validation, projections and distances.
#include "Geometry/PlaneGeometry.h"
#include "Geometry/VectorMath.h"

#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Planes that can't be built report through the log, so the tests need the captured warning_
  // text and NothingWritten().
  class PlaneGeometryTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    // Bad geometry does not raise: the plane falls back to the world axes through the origin and
    // reports itself invalid. Code that skips IsValid() would therefore go on with plausible
    // numbers.
    void ExpectCanonical(const PlaneGeometry& plane)
    {
      EXPECT_FALSE(plane.IsValid());
      EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 0), plane.GetOrigin())) << plane.GetOrigin();
      EXPECT_TRUE(VectorMath::IsNear(Vector(1, 0, 0), plane.GetAxisX())) << plane.GetAxisX();
      EXPECT_TRUE(VectorMath::IsNear(Vector(0, 1, 0), plane.GetAxisY())) << plane.GetAxisY();
      EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 1), plane.GetNormal())) << plane.GetNormal();
      EXPECT_EQ(0.0, plane.GetOffset());
    }
  };

  // The square root of one half, so that (Diagonal, Diagonal, 0) has a squared length of 0.5 + 0.5
  // and passes as a unit axis.
  const double Diagonal = std::sqrt(0.5);
} // namespace

TEST_F(PlaneGeometryTest, FromDicomTexts)
{
  // The doubled backslash is C++ escaping; the text holds single ones, which separate the values
  // in DICOM.
  const PlaneGeometry axial("0\\0\\0", "1\\0\\0\\0\\1\\0");
  EXPECT_TRUE(axial.IsValid());
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 1), axial.GetNormal()));
  EXPECT_EQ(0.0, axial.GetOffset());

  // A sagittal image: rows along the patient's posterior axis, columns towards the feet.
  const PlaneGeometry sagittal(" -12.5\\-180\\240 ", "0\\1\\0\\0\\0\\-1 ");
  // Spaces at either end of the texts are accepted.
  EXPECT_TRUE(sagittal.IsValid());
  EXPECT_TRUE(VectorMath::IsNear(Vector(-12.5, -180, 240), sagittal.GetOrigin()));
  // The normal is the cross product of the two axes in that order: (0,1,0) x (0,0,-1) is (-1,0,0).
  EXPECT_TRUE(VectorMath::IsNear(Vector(-1, 0, 0), sagittal.GetNormal())) << sagittal.GetNormal();
  // The offset is minus the dot product of normal and origin. That product is -1 * -12.5 = 12.5,
  // so the offset is -12.5.
  EXPECT_DOUBLE_EQ(-12.5, sagittal.GetOffset());
  EXPECT_TRUE(NothingWritten());
}

TEST_F(PlaneGeometryTest, TextsThatDoNotParseGiveTheCanonicalPlane)
{
  // Position first, then orientation. In all rows but the last, just one of the two texts is bad,
  // and that is enough to reject both.
  const char* const cases[][2] = {
      {"0\\0\\0", "1\\0\\0\\0\\1"},       // five values
      {"0\\0", "1\\0\\0\\0\\1\\0"},       // two values
      {"0\\0\\0\\0", "1\\0\\0\\0\\1\\0"}, // four values
      {"0\\nan\\0", "1\\0\\0\\0\\1\\0"},  // a NaN origin
      {"0\\0\\0", "1\\0\\0\\0\\1\\0\\0"}, // seven values
      {"0\\0\\0", "1,0\\0\\0\\0\\1\\0"},  // a comma
      {"", ""},
  };
  for (const auto& c : cases)
  {
    // Cleared for each case, so that a warning left by the one before can't satisfy the search.
    error_.str("");
    warning_.str("");
    ExpectCanonical(PlaneGeometry(c[0], c[1]));
    // The warning quotes both texts as they came in, whichever of them is at fault.
    const std::string expected = std::string("Bad 3D geometry: image position/orientation "
                                             "patient: \"") +
                                 c[0] + "\" / \"" + c[1] + "\"\n";
    EXPECT_NE(std::string::npos, warning_.str().find(expected)) << c[0] << " | " << c[1];
  }
}

TEST_F(PlaneGeometryTest, AxesMustBeUnitAndOrthogonal)
{
  // 1.000002 - 1 is above the default tolerance.
  ExpectCanonical(PlaneGeometry(Vector(5, 5, 5), Vector(1.000002, 0, 0), Vector(0, 1, 0)));
  EXPECT_NE(std::string::npos,
            warning_.str().find("Invalid 3D geometry: Axes are not normal vectors"));

  warning_.str("");
  // The second axis has a length of about 1 + 2e-10 and passes as a unit vector, so only the
  // orthogonality check can fail: the dot product of the axes is 2e-05.
  ExpectCanonical(PlaneGeometry(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2e-05, 1, 0)));
  EXPECT_NE(
      std::string::npos,
      warning_.str().find("Invalid 3D geometry: Image orientation patient is not orthogonal"));

  // Orientations printed with few digits are within the looser orthogonality tolerance.
  warning_.str("");
  const PlaneGeometry rounded(Vector(0, 0, 0), Vector(1, 0, 0), Vector(9e-06, 1, 0));
  // The dot product is 9e-06 here, so the limit lies between this value and the 2e-05 refused
  // above.
  EXPECT_TRUE(rounded.IsValid());
  EXPECT_TRUE(NothingWritten());

  // Six valid numbers parse, but axes of length 0 fail the unit check.
  ExpectCanonical(PlaneGeometry("0\\0\\0", "0\\0\\0\\0\\0\\0"));

  // A vector that doesn't have three components is a mistake in the calling code, not bad image
  // data, so it raises an error instead of giving the canonical plane.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [] {
                  PlaneGeometry(Vector{0, 0}, Vector(1, 0, 0), Vector(0, 1, 0));
                }));
}

TEST_F(PlaneGeometryTest, MapsAndProjectsBetweenPlaneAndWorld)
{
  const PlaneGeometry plane(Vector(10, 20, 30), Vector(Diagonal, Diagonal, 0), Vector(0, 0, -1));
  // The origin plus 3 times the first axis plus 4 times the second. The second points down, so z
  // is 30 - 4 = 26.
  const Vector world = plane.MapToWorld(3, 4);
  EXPECT_TRUE(VectorMath::IsNear(Vector(10 + 3 * Diagonal, 20 + 3 * Diagonal, 26), world));

  // A point off the plane projects to the same plane coordinates as its foot.
  double x = 0;
  double y = 0;
  plane.ProjectToPlane(x, y, world + 7.0 * plane.GetNormal());
  EXPECT_NEAR(3, x, 1e-12);
  EXPECT_NEAR(4, y, 1e-12);

  // The distance is measured from the world origin, not from the plane. For a point on the plane
  // it is about 7.07 here, which the offset of opposite sign cancels in the next check.
  EXPECT_NEAR(VectorMath::DotProduct(plane.GetNormal(), world), plane.DistanceAlongNormal(world),
              1e-12);
  EXPECT_NEAR(0, plane.DistanceAlongNormal(world) + plane.GetOffset(), 1e-12);

  PlaneGeometry moved = plane;
  moved.SetOrigin(Vector(0, 0, 0));
  // Moving the origin must update the offset too, or distances would still refer to the old place.
  EXPECT_EQ(0.0, moved.GetOffset());
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { moved.SetOrigin(Vector(2)); }));
}

TEST_F(PlaneGeometryTest, AnchoredPlaneGivesSceneCoordinates)
{
  const PlaneGeometry plane(Vector(10, 20, 30), Vector(Diagonal, Diagonal, 0), Vector(0, 0, -1));
  // Moves the origin within the plane to the point nearest to the world origin, here (-5, 5, 0).
  // Axes and cutting plane stay the same.
  const PlaneGeometry anchored = PlaneGeometry::AnchorAtWorldOrigin(plane);
  EXPECT_TRUE(VectorMath::IsNear(plane.GetNormal(), anchored.GetNormal()));
  EXPECT_TRUE(VectorMath::IsNear(plane.GetAxisX(), anchored.GetAxisX()));

  double distance = -1;
  ASSERT_TRUE(PlaneGeometry::ComputeDistance(distance, plane, anchored));
  EXPECT_NEAR(0, distance, 1e-12) << "the anchored plane is the same cutting plane";

  const Vector p(-4, 9, 2);
  double x = 0;
  double y = 0;
  anchored.ProjectToPlane(x, y, p);
  // The anchored origin has no part along either axis, so plane coordinates are plain dot products
  // with the world point. That makes coordinates comparable between parallel slices: y is -2 for
  // this point.
  EXPECT_NEAR(VectorMath::DotProduct(plane.GetAxisX(), p), x, 1e-12);
  EXPECT_NEAR(VectorMath::DotProduct(plane.GetAxisY(), p), y, 1e-12);
}

TEST_F(PlaneGeometryTest, DistanceBetweenParallelOrOppositePlanesOnly)
{
  const PlaneGeometry a(Vector(0, 0, 5), Vector(1, 0, 0), Vector(0, 1, 0));
  // Swapping the axes turns the normal to (0,0,-1). The planes lie at z = 5 and z = -2, so the
  // distance is 7, provided the opposite sign of the second offset is taken into account.
  const PlaneGeometry opposite(Vector(3, 3, -2), Vector(0, 1, 0), Vector(1, 0, 0));
  const PlaneGeometry oblique(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, Diagonal, Diagonal));

  double distance = -1;
  ASSERT_TRUE(PlaneGeometry::ComputeDistance(distance, a, opposite));
  EXPECT_DOUBLE_EQ(7, distance);
  // The order of the two planes must not change the result or its sign.
  ASSERT_TRUE(PlaneGeometry::ComputeDistance(distance, opposite, a));
  EXPECT_DOUBLE_EQ(7, distance);
  // Planes that cross have no single distance, so the result is false rather than a number.
  EXPECT_FALSE(PlaneGeometry::ComputeDistance(distance, a, oblique));
}

TEST_F(PlaneGeometryTest, FromTheTagsOfAnInstance)
{
  Velkora::DicomMap tags;
  tags.SetValue(Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, "-250\\-250\\-12.5", false);
  // With one of the two tags absent there is nothing to parse, so the plane is canonical and no
  // warning is written.
  ExpectCanonical(PlaneGeometry(tags));
  EXPECT_TRUE(NothingWritten()) << "a missing orientation is not an error";

  tags.SetValue(Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0\\0\\1\\0", false);
  const PlaneGeometry plane(tags);
  EXPECT_TRUE(plane.IsValid());
  EXPECT_TRUE(VectorMath::IsNear(Vector(-250, -250, -12.5), plane.GetOrigin()));
  // The normal is (0,0,1) and the origin has z = -12.5, so the offset comes out positive.
  EXPECT_DOUBLE_EQ(12.5, plane.GetOffset());

  // A tag that is present but holds three values instead of six does give a warning, unlike the
  // missing one above.
  tags.SetValue(Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0", false);
  ExpectCanonical(PlaneGeometry(tags));
  EXPECT_NE(std::string::npos, warning_.str().find("Bad 3D geometry"));
}
