// Vector, Matrix, the linear algebra of VectorMath and the helpers of SpatialToolbox.
#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "support/CommaLocale.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraKrale::TestSupport::CommaLocale;

namespace
{
  // Copies the components so that size and values are compared in one step.
  std::vector<double> ToStd(const Vector& v)
  {
    return std::vector<double>(v.GetData(), v.GetData() + v.GetSize());
  }
} // namespace

TEST(Vector, KeepsItsComponentsAcrossTheInlineAndHeapStorage)
{
  Vector v(1, 2, 3);
  v.Resize(6);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 0, 0, 0}), ToStd(v));
  // Index 2 still held 3 before the shrink to two components. Growing to four must give 0 there,
  // so old values may not reappear from the storage.
  v[5] = 7;
  v.Resize(2);
  EXPECT_EQ((std::vector<double>{1, 2}), ToStd(v));
  v.Resize(4);
  EXPECT_EQ((std::vector<double>{1, 2, 0, 0}), ToStd(v)) << "shrunk components come back as 0";

  const Vector copy = Vector{1, 2, 3, 4, 5};
  // Parentheses with one number give a size, braces give components: this vector has two
  // components and must take on all five of the copy.
  Vector assigned(2);
  assigned = copy;
  EXPECT_EQ(ToStd(copy), ToStd(assigned));
}

TEST(Vector, ArithmeticNeedsOperandsOfOneSize)
{
  const Vector a(1, 2, 3);
  // The values are halves and integers, which doubles hold exactly, so the results can be compared
  // without a tolerance.
  const Vector b(0.5, -1, 2);
  EXPECT_EQ((std::vector<double>{1.5, 1, 5}), ToStd(a + b));
  EXPECT_EQ((std::vector<double>{0.5, 3, 1}), ToStd(a - b));
  EXPECT_EQ((std::vector<double>{2, 4, 6}), ToStd(2.0 * a));
  EXPECT_EQ((std::vector<double>{-0.5, -1, -1.5}), ToStd(-a / 2.0));

  // The operands have three and two components. The next check reads index 3, one past the last.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { a + Vector(2); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { a[3]; }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::DotProduct(a, Vector(2)); }));
}

TEST(VectorMath, ParseNumberListReadsDecimalLists)
{
  struct Case
  {
    // The doubled backslash in the source is a single one in the text, the separator DICOM puts
    // between values.
    const char* text;
    std::vector<double> expected;
  };
  // Covers an explicit plus sign, a missing digit before or after the point, and both cases of the
  // exponent letter. The comparison treats -0.0 and 0.0 as equal, so the "-0" case does not check
  // the sign.
  const Case cases[] = {
      {"1.3671875\\-1.3671875", {1.3671875, -1.3671875}},
      {"  0.5\\0.8 ", {0.5, 0.8}},
      {"1\\0\\0\\0\\1\\0", {1, 0, 0, 0, 1, 0}},
      {" 1 \\ 2.5 \\3", {1, 2.5, 3}}, // DICOM pads values with spaces
      {"+1.5\\-.5\\5.\\1e3\\-2.5E-2\\1e+2", {1.5, -0.5, 5, 1000, -0.025, 100}},
      {"-0", {-0.0}},
      {"42", {42}},
  };
  for (const Case& c : cases)
  {
    Vector v;
    ASSERT_TRUE(VectorMath::ParseNumberList(v, c.text)) << c.text;
    EXPECT_EQ(c.expected, ToStd(v)) << c.text;
  }
}

TEST(VectorMath, ParseNumberListRefusesWhatIsNotAFiniteDecimal)
{
  // Infinities, NaN and hexadecimal forms would become a geometry of NaN or of nonsense.
  const char* const texts[] = {"",
                               "   ",
                               "1\\",
                               "\\1",
                               "1\\\\2",
                               "abc",
                               "1e",
                               "1e+",
                               ".",
                               "-",
                               "1.2.3",
                               "--1",
                               "1,5",
                               "1 2",
                               "inf",
                               "-inf",
                               "nan",
                               "NaN(1)",
                               "0x10",
                               "1e999",
                               "1.5x",
                               "1\\two",
                               "\x01"
                               "1"};
  // The last text is written as two literals because a hexadecimal escape takes in every hex digit
  // that follows it; joined, the 1 would become part of the escape.
  for (const char* text : texts)
  {
    // Starts with three components, so the size of 0 below shows that a refused text empties the
    // target instead of leaving old values in it.
    Vector v(1, 2, 3);
    EXPECT_FALSE(VectorMath::ParseNumberList(v, text)) << "[" << text << "]";
    EXPECT_EQ(0u, v.GetSize()) << text;
  }
}

TEST(VectorMath, ParseNumberListIgnoresTheProcessLocale)
{
  CommaLocale locale;
  if (!locale.IsActive())
  {
    GTEST_SKIP() << "localedef could not build a comma-decimal locale (package locales)";
  }
  // With a decimal comma, strtod stops at the point and returns 1. If it still read 1.5, the
  // checks below would prove nothing about the locale.
  ASSERT_EQ(1.0, std::strtod("1.5", nullptr)) << "the locale under test must break strtod";

  Vector v;
  ASSERT_TRUE(VectorMath::ParseNumberList(v, "1.3671875\\-1.3671875\\2.5e-1"));
  EXPECT_EQ((std::vector<double>{1.3671875, -1.3671875, 0.25}), ToStd(v));
  // The comma stays refused even where it is the decimal sign of the active locale.
  EXPECT_FALSE(VectorMath::ParseNumberList(v, "1,5"));
}

TEST(VectorMath, CrossProductOf3DVectorsOnly)
{
  // The target starts empty and is reused, so CrossProduct() has to size it and overwrite the
  // earlier result.
  Vector target;
  VectorMath::CrossProduct(target, Vector(1, 0, 0), Vector(0, 1, 0));
  EXPECT_EQ((std::vector<double>{0, 0, 1}), ToStd(target));
  // The order of the operands sets the sign: z x y is -x.
  VectorMath::CrossProduct(target, Vector(0, 0, 1), Vector(0, 1, 0));
  EXPECT_EQ((std::vector<double>{-1, 0, 0}), ToStd(target));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::CrossProduct(target, Vector(2), Vector(2)); }));
}

TEST(VectorMath, NearUsesTheDefaultAbsoluteTolerance)
{
  // The default tolerance lies between these two checks: a difference of about 1.19e-6 is near,
  // one of 2e-6 is not.
  EXPECT_TRUE(VectorMath::IsNear(1.0, 1.0 + 1.1920928955078125e-06));
  EXPECT_FALSE(VectorMath::IsNear(1.0, 1.000002));
  // The difference between 1.1 and 1.0 comes out slightly above 0.1 in doubles, so the tolerance
  // is a little larger.
  EXPECT_TRUE(VectorMath::IsNear(1.0, 1.1, 0.1000001));
  EXPECT_TRUE(VectorMath::IsCloseToZero(-1e-6));
  EXPECT_FALSE(VectorMath::IsCloseToZero(2e-6));
  // Vectors of different sizes are not near each other; this is an answer, not an error.
  EXPECT_FALSE(VectorMath::IsNear(Vector(1, 2, 3), Vector{1, 2}));
}

TEST(VectorMath, ProductsChainTheirSizes)
{
  const Matrix a{{1, 2, 3}, {4, 5, 6}};
  const Matrix b{{1, 0}, {0, 1}, {1, 1}};
  // A 2 by 3 matrix times a 3 by 2 one gives 2 by 2. The first entry is 1*1 + 2*0 + 3*1 = 4, the
  // last 4*0 + 5*1 + 6*1 = 11.
  const Matrix ab = VectorMath::Product(a, b);
  ASSERT_EQ(2u, ab.GetRows());
  ASSERT_EQ(2u, ab.GetColumns());
  EXPECT_EQ(4, ab(0, 0));
  EXPECT_EQ(5, ab(0, 1));
  EXPECT_EQ(10, ab(1, 0));
  EXPECT_EQ(11, ab(1, 1));

  const Matrix abi = VectorMath::Product(a, b, VectorMath::IdentityMatrix(2));
  EXPECT_EQ(11, abi(1, 1));
  // The vector acts as a column: 1 + 4 + 9 = 14 and 4 + 10 + 18 = 32.
  EXPECT_EQ((std::vector<double>{14, 32}), ToStd(VectorMath::Product(a, Vector(1, 2, 3))));

  // The columns of the left factor must match the rows of the right one; here they are 3 and 2.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::Product(a, a); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode(
                                                        [&] {
                                                          VectorMath::Product(a, Vector{1, 2});
                                                        }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode(
                                                        [] {
                                                          // Rows of unequal length are refused when the matrix
                                                          // is built.
                                                          Matrix ragged{{1, 2}, {3}};
                                                        }));
}

class VectorMathLog : public Velkora::TestSupport::LogCaptureTest
{
};

TEST_F(VectorMathLog, InvertMatrixGivesTheInverseOrTheError)
{
  // A row exchange is needed: the first pivot is 0.
  const Matrix m{{0, 2, 0, 1}, {1, 0, 0, 0}, {0, 0, 4, 0}, {0, 1, 0, 3}};
  Matrix inverse;
  VectorMath::InvertMatrix(inverse, m);
  // The inverse is checked by multiplying back, with a tolerance for rounding, so no expected
  // entries are needed.
  const Matrix identity = VectorMath::Product(m, inverse);
  for (size_t i = 0; i < 4; i++)
  {
    for (size_t j = 0; j < 4; j++)
    {
      EXPECT_NEAR(i == j ? 1.0 : 0.0, identity(i, j), 1e-12) << i << "," << j;
    }
  }
  // Must stay before the failing calls below, since those write their messages to the captured
  // log.
  EXPECT_TRUE(NothingWritten());

  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::InvertMatrix(inverse, Matrix(2, 3)); }));
  EXPECT_NE(std::string::npos, error_.str().find("Inverse only exists for square matrices"));

  // The second row is twice the first.
  const Matrix singular{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::InvertMatrix(inverse, singular); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { VectorMath::InvertMatrix(inverse, Matrix(3, 3)); }));
  EXPECT_NE(std::string::npos, error_.str().find("Cannot invert singular matrix"));

  // Millimetre-sized transforms are not mistaken for singular ones.
  const Matrix scaled{
      {512 * 0.7, 0, 0, -180}, {0, 512 * 0.7, 0, -180}, {0, 0, 300, 20}, {0, 0, 0, 1}};
  VectorMath::InvertMatrix(inverse, scaled);
  // The transform scales x by 358.4 and the translation sits in the last column, so the first
  // entry of the inverse is simply 1 / 358.4.
  EXPECT_NEAR(1.0 / (512 * 0.7), inverse(0, 0), 1e-15);
}

TEST_F(VectorMathLog, DeterminantOfSquareMatrices)
{
  // The determinant of a matrix without rows is 1, the empty product.
  EXPECT_EQ(1.0, VectorMath::ComputeDeterminant(Matrix()));
  EXPECT_DOUBLE_EQ(-2.0, VectorMath::ComputeDeterminant(Matrix{{1, 2}, {3, 4}}));
  // Expanding along the second row leaves one term, minus the determinant of {2, 0, 1}, {0, 4, 0},
  // {1, 0, 3}: -(24 - 4) = -20.
  EXPECT_DOUBLE_EQ(-20.0, VectorMath::ComputeDeterminant(
                              Matrix{{0, 2, 0, 1}, {1, 0, 0, 0}, {0, 0, 4, 0}, {0, 1, 0, 3}}));
  // A singular matrix is a normal input here and gives 0, whereas InvertMatrix() raises an error
  // for one.
  EXPECT_EQ(0.0, VectorMath::ComputeDeterminant(Matrix{{1, 2}, {2, 4}}));

  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { VectorMath::ComputeDeterminant(Matrix(2, 3)); }));
  EXPECT_NE(std::string::npos, error_.str().find("Determinant only exists for square matrices"));
}

TEST(SpatialToolbox, ParallelAndOppositeDirections)
{
  struct Case
  {
    Vector u;
    Vector v;
    bool parallel;
    bool parallelOrOpposite;
    bool opposite;
  };
  // Lengths do not matter as long as there is a direction: 5 and -2 along z are accepted, but a
  // vector of length 1e-7 counts as having none. The pair (1, 1, 0) and (1, 1.01, 0) is only about
  // 0.3 degrees apart and already not parallel.
  const Case cases[] = {
      {Vector(0, 0, 1), Vector(0, 0, 5), true, true, false},
      {Vector(0, 0, 1), Vector(0, 0, -2), false, true, true},
      {Vector(1, 0, 0), Vector(0, 1, 0), false, false, false},
      {Vector(1, 1, 0), Vector(1, 1.01, 0), false, false, false},
      {Vector(0, 0, 0), Vector(0, 0, 0), false, false, false}, // no direction at all
      {Vector(1e-7, 0, 0), Vector(1, 0, 0), false, false, false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.parallel, SpatialToolbox::IsParallel(c.u, c.v)) << c.u << " " << c.v;
    // Starts as true, so each case that expects false shows that the function writes the flag even
    // when it returns false.
    bool opposite = true;
    EXPECT_EQ(c.parallelOrOpposite, SpatialToolbox::IsParallelOrOpposite(opposite, c.u, c.v))
        << c.u << " " << c.v;
    EXPECT_EQ(c.opposite, opposite) << c.u << " " << c.v;
  }
}

TEST(SpatialToolbox, ProjectPointOntoPlaneWithAnyNormalLength)
{
  Vector target;
  // The normal has length 2, so the offset must be divided by its squared length: (10 - 2) * 2 / 4
  // = 4, and the point minus 4 times the normal is (3, 4, 2).
  SpatialToolbox::ProjectPointOntoPlane(target, Vector(3, 4, 10), Vector(0, 0, 2), Vector(1, 1, 2));
  EXPECT_EQ((std::vector<double>{3, 4, 2}), ToStd(target));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [&]
                {
                  // A zero normal defines no plane, and that division would be by 0.
                  SpatialToolbox::ProjectPointOntoPlane(target, Vector(1, 2, 3), Vector(0, 0, 0),
                                                        Vector(0, 0, 0));
                }));
}

TEST(SpatialToolbox, HomogeneousMatrices)
{
  // The fourth component is 1 so that the translation column takes effect; both matrices leave it
  // at 1.
  const Vector p{1, 2, 3, 1};
  EXPECT_EQ((std::vector<double>{11, 22, 33, 1}),
            ToStd(VectorMath::Product(SpatialToolbox::CreateTranslationMatrix(10, 20, 30), p)));
  EXPECT_EQ((std::vector<double>{2, -2, 9, 1}),
            ToStd(VectorMath::Product(SpatialToolbox::CreateScalingMatrix(2, -1, 3), p)));
}

TEST(VectorMath, ParseVectorReadsTheTextOfATag)
{
  Velkora::DicomMap map;
  map.SetValue(Velkora::DICOM_TAG_WINDOW_CENTER, "40\\400 ", false);
  // The last argument marks the value as binary. The text would parse as a number, yet
  // ParseVector() must refuse it.
  map.SetValue(Velkora::DICOM_TAG_WINDOW_WIDTH, "400", true);
  map.SetNullValue(Velkora::DICOM_TAG_RESCALE_SLOPE);

  Vector v;
  ASSERT_TRUE(VectorMath::ParseVector(v, map, Velkora::DICOM_TAG_WINDOW_CENTER));
  EXPECT_EQ((std::vector<double>{40, 400}), ToStd(v));
  EXPECT_FALSE(VectorMath::ParseVector(v, map, Velkora::DICOM_TAG_WINDOW_WIDTH)) << "bytes";
  EXPECT_FALSE(VectorMath::ParseVector(v, map, Velkora::DICOM_TAG_RESCALE_SLOPE)) << "null";
  EXPECT_FALSE(VectorMath::ParseVector(v, map, Velkora::DICOM_TAG_RESCALE_INTERCEPT)) << "absent";
}

TEST(SpatialToolbox, PixelSpacingGivesTheColumnSpacingFirst)
{
  struct Case
  {
    const char* text; // null: no PixelSpacing
    double x;
    double y;
    bool found;
  };
  // The text gives the distance between rows first, which is the spacing along y, so "0.5\\0.8"
  // yields x = 0.8 and y = 0.5. A third value is ignored, while a zero, negative, missing or
  // unreadable one makes the call fail.
  const Case cases[] = {
      {"0.5\\0.8", 0.8, 0.5, true}, {"0.9765625\\0.9765625\\7", 0.9765625, 0.9765625, true},
      {"0\\0.8", 1, 1, false},      {"0.5\\-0.8", 1, 1, false},
      {"0.5", 1, 1, false},         {"a\\b", 1, 1, false},
      {nullptr, 1, 1, false},
  };
  for (const Case& c : cases)
  {
    Velkora::DicomMap map;
    if (c.text != nullptr)
    {
      map.SetValue(Velkora::DICOM_TAG_PIXEL_SPACING, c.text, false);
    }
    // -1 is neither a valid spacing nor the fallback, so the failing cases show that 1 and 1 are
    // written even when the result is false.
    double x = -1;
    double y = -1;
    EXPECT_EQ(c.found, SpatialToolbox::GetPixelSpacing(x, y, map)) << (c.text ? c.text : "none");
    EXPECT_EQ(c.x, x) << (c.text ? c.text : "none");
    EXPECT_EQ(c.y, y) << (c.text ? c.text : "none");
  }
}
