// Sorting the slices of a series: normal selection, dropped slices, payloads, spacing.
#include "Geometry/SlicesSorter.h"
#include "Geometry/VectorMath.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // A payload that counts its deletions.
  class Tag : public Velkora::IDynamicObject
  {
  private:
    int id_;
    // Refers to a counter owned by the test, which must outlive every Tag. The tests declare it
    // before the sorter, so it is still alive when the sorter's destructor deletes the payloads.
    int& deleted_;

  public:
    Tag(int id, int& deleted) : id_(id), deleted_(deleted) {}

    ~Tag() override { deleted_++; }

    int GetId() const { return id_; }
  };

  // Works only for slices added with a Tag: GetPayload() raises an error for a slice without
  // payload, and the cast to a reference throws std::bad_cast for another type.
  int IdOf(const SlicesSorter& sorter, size_t i)
  {
    return dynamic_cast<const Tag&>(sorter.GetPayload(i)).GetId();
  }

  // An axial slice at height z, shifted in its plane by (dx, dy).
  PlaneGeometry Axial(double z, double dx = 0, double dy = 0)
  {
    // The axes (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), so the depth along the
    // normal is z itself, and dx and dy move the origin without changing that depth.
    return PlaneGeometry(Vector(-200 + dx, -200 + dy, z), Vector(1, 0, 0), Vector(0, 1, 0));
  }

  class SlicesSorterLog : public Velkora::TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST(SlicesSorter, NothingToSort)
{
  SlicesSorter sorter;
  EXPECT_FALSE(sorter.Sort());
  // Starts at 0 so that the expected 1.0 can only come from the call, which succeeds even without
  // slices.
  double spacing = 0;
  EXPECT_TRUE(sorter.ComputeSpacingBetweenSlices(spacing));
  EXPECT_EQ(1.0, spacing);
}

TEST(SlicesSorter, ShuffledSlicesComeOutByDepthWithTheirPayloads)
{
  // Declared outside the inner block, because the deletions are counted once more after the sorter
  // has been destroyed.
  int deleted = 0;
  {
    std::vector<int> order(40);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    SlicesSorter sorter;
    sorter.Reserve(order.size());
    for (int k : order)
    {
      // The payload's number is the rank expected after sorting: slice 0 lies at -50, slice 1 at
      // -47.5 and slice 39 at 47.5, so index i must end up with payload i.
      sorter.Add(Axial(-50 + 2.5 * k), new Tag(k, deleted));
    }
    ASSERT_TRUE(sorter.Sort());
    ASSERT_EQ(40u, sorter.GetCount());
    for (size_t i = 0; i < sorter.GetCount(); i++)
    {
      EXPECT_EQ(static_cast<int>(i), IdOf(sorter, i));
      EXPECT_DOUBLE_EQ(-50 + 2.5 * i, sorter.GetPlane(i).GetOrigin()[2]);
    }
    double spacing = 0;
    EXPECT_TRUE(sorter.ComputeSpacingBetweenSlices(spacing));
    EXPECT_DOUBLE_EQ(2.5, spacing);
    // Sorting has to carry the payloads along with their planes without deleting one.
    EXPECT_EQ(0, deleted);
  }
  EXPECT_EQ(40, deleted) << "the sorter deletes its payloads";
}

TEST(SlicesSorter, SlicesOfAnotherNormalThanMostAreDropped)
{
  const PlaneGeometry tilted(Vector(0, 0, 10), Vector(1, 0, 0),
                             Vector(0, std::sqrt(0.5), std::sqrt(0.5)));
  const PlaneGeometry reversed(Vector(0, 0, 20), Vector(0, 1, 0), Vector(1, 0, 0));

  for (const PlaneGeometry* odd : {&tilted, &reversed})
  {
    int deleted = 0;
    SlicesSorter sorter;
    for (int k = 0; k < 50; k++)
    {
      sorter.Add(k == 17 ? *odd : Axial(k), new Tag(k, deleted));
    }
    ASSERT_TRUE(sorter.Sort()) << "49 of 50 slices share their normal";
    EXPECT_EQ(49u, sorter.GetCount());
    EXPECT_EQ(1u, sorter.GetOtherNormalsCount());
    EXPECT_EQ(1, deleted) << "the dropped slice's payload is deleted";
    for (size_t i = 0; i < sorter.GetCount(); i++)
    {
      EXPECT_NE(17, IdOf(sorter, i));
    }
  }

  // Two odd slices, and a tilted half that comes first: the most common normal wins.
  SlicesSorter two;
  for (int k = 0; k < 50; k++)
  {
    two.Add(k == 3 ? tilted : (k == 30 ? reversed : Axial(k)));
  }
  ASSERT_TRUE(two.Sort());
  EXPECT_EQ(48u, two.GetCount());
  EXPECT_EQ(2u, two.GetOtherNormalsCount());

  SlicesSorter half;
  for (int k = 0; k < 21; k++)
  {
    half.Add(k < 10 ? PlaneGeometry(Vector(0, 0, k), tilted.GetAxisX(), tilted.GetAxisY())
                    : Axial(k));
  }
  ASSERT_TRUE(half.Sort());
  EXPECT_EQ(11u, half.GetCount());
  EXPECT_EQ(10u, half.GetOtherNormalsCount());
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 1), half.GetPlane(0).GetNormal()));
}

TEST(SlicesSorter, RegularStackToleratesJitterAndLeavesGaps)
{
  struct Case
  {
    const char* name;
    std::vector<double> depths;
    double dx;               // in-plane shift of slice 1
    double step;             // 0: no regular stack
    std::vector<int> places; // of each sorted slice, -1 when left out
  };
  std::vector<double> jittered, fourDecimals, drifting;
  for (int k = 0; k < 300; k++)
  {
    jittered.push_back(-120 + 2.5 * k + (k == 1 ? 0.0001 : 0));
    fourDecimals.push_back(std::round((-99.3 + k * 0.9765625) * 1e4) / 1e4);
    drifting.push_back(k * 2.5 * 1.00004); // a step 0.1 um longer than the nominal one
  }
  std::vector<int> identity(300);
  std::iota(identity.begin(), identity.end(), 0);

  const Case cases[] = {
      {"regular", {0, 2.5, 5, 7.5}, 0, 2.5, {0, 1, 2, 3}},
      {"one missing slice", {0, 2.5, 5, 10, 12.5}, 0, 2.5, {0, 1, 2, 4, 5}},
      {"three missing slices", {0, 2.5, 12.5, 15}, 0, 2.5, {0, 1, 5, 6}},
      {"jitter below 1 % of the step", {0, 2.52, 4.98, 7.5}, 0, 2.5, {0, 1, 2, 3}},
      {"jitter above 1 % leaves the slice out", {0, 2.5, 5.2, 7.5, 10}, 0, 2.5, {0, 1, -1, 3, 4}},
      {"shifted in the plane", {0, 2.5, 5, 7.5, 10}, 0.2, 2.5, {0, -1, 2, 3, 4}},
      {"the same place twice", {0, 2.5, 2.5, 5}, 0, 2.5, {0, 1, -1, 2}},
      {"the first slice off its place", {0.3, 2.5, 5, 7.5, 10}, 0, 2.5, {-1, 0, 1, 2, 3}},
      {"mixed steps of 2.5 and 5", {0, 2.5, 5, 10, 15, 17.5}, 0, 2.5, {0, 1, 2, 4, 6, 7}},
      {"mixed steps of 2 and 3", {0, 2, 5, 7, 10, 12}, 0, 1, {0, 2, 5, 7, 10, 12}},
      {"two slices far apart", {0, 300}, 0, 300, {0, 1}},
      {"nothing regular", {0, 1, 2.7, 4.1, 6.9, 7.3}, 0, 0, {}},
      {"too sparse to stack", {0, 100, 100.3}, 0, 0, {}},
  };
  for (const Case& c : cases)
  {
    SlicesSorter sorter;
    for (size_t i = 0; i < c.depths.size(); i++)
    {
      sorter.Add(Axial(c.depths[i], i == 1 ? c.dx : 0));
    }
    ASSERT_TRUE(sorter.Sort());
    double step = 0;
    std::vector<int> places;
    ASSERT_EQ(c.step != 0, sorter.ComputeRegularStack(step, places)) << c.name;
    if (c.step != 0)
    {
      EXPECT_NEAR(c.step, step, SlicesSorter::StackTolerance * c.step) << c.name;
      EXPECT_EQ(c.places, places) << c.name;
    }
  }

  for (const std::vector<double>* depths : {&jittered, &fourDecimals, &drifting})
  {
    SlicesSorter sorter;
    for (double depth : *depths)
    {
      sorter.Add(Axial(depth));
    }
    ASSERT_TRUE(sorter.Sort());
    double step = 0;
    std::vector<int> places;
    ASSERT_TRUE(sorter.ComputeRegularStack(step, places));
    EXPECT_EQ(identity, places) << "no slice of 300 left out, none doubled";
    EXPECT_NEAR((depths->back() - depths->front()) / 299, step, 1e-6);
  }

  SlicesSorter single;
  single.Add(Axial(4));
  ASSERT_TRUE(single.Sort());
  double step = 0;
  std::vector<int> places;
  ASSERT_TRUE(single.ComputeRegularStack(step, places));
  EXPECT_EQ(1.0, step);
  EXPECT_EQ(std::vector<int>{0}, places);
}

TEST(SlicesSorter, TwoSlicesOfDifferentNormalsKeepTheFirst)
{
  SlicesSorter sorter;
  // The normal is (0, 1, 0) x (0, 0, -1) = (-1, 0, 0). With one slice for each normal there is no
  // majority, and the slice added first decides.
  sorter.Add(PlaneGeometry(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
  sorter.Add(Axial(5));
  ASSERT_TRUE(sorter.Sort());
  ASSERT_EQ(1u, sorter.GetCount());
  EXPECT_TRUE(VectorMath::IsNear(Vector(-1, 0, 0), sorter.GetPlane(0).GetNormal()));
}

TEST(SlicesSorter, SpacingRegularWithinOneMicrometre)
{
  struct Case
  {
    std::vector<double> depths;
    double dx; // in-plane shift of the last slice
    bool regular;
  };
  // The gaps are compared with the first one: 5.0009 gives a second gap of 2.5009, off by 0.0009
  // and accepted, while 5.002 is off by 0.002 and refused.
  const Case cases[] = {
      {{0, 2.5, 5.0009}, 0, true},
      {{0, 2.5, 5.002}, 0, false},
      {{0, 2.5, 5.0}, 0.0009, true},
      {{0, 2.5, 5.0}, 0.002, false},   // in line along the normal only, as a stack must be
      {{0, 2.5, 5.0, 10.0}, 0, false}, // a missing slice
      {{3, 4}, 0, true},
  };
  for (const Case& c : cases)
  {
    SlicesSorter sorter;
    for (size_t i = 0; i < c.depths.size(); i++)
    {
      sorter.Add(Axial(c.depths[i], i + 1 == c.depths.size() ? c.dx : 0));
    }
    ASSERT_TRUE(sorter.Sort());
    double spacing = 0;
    EXPECT_EQ(c.regular, sorter.ComputeSpacingBetweenSlices(spacing))
        << c.depths.back() << " " << c.dx;
    // Checked for the irregular cases too: the first gap is written even when the result is false,
    // as 2.5 for the depths 0, 2.5, 5 and 10.
    EXPECT_DOUBLE_EQ(c.depths[1] - c.depths[0], spacing);
  }
}

TEST(SlicesSorter, SingleSliceHasUnitSpacing)
{
  SlicesSorter sorter;
  sorter.Add(Axial(12));
  ASSERT_TRUE(sorter.Sort());
  double spacing = 0;
  EXPECT_TRUE(sorter.ComputeSpacingBetweenSlices(spacing));
  EXPECT_EQ(1.0, spacing);
}

TEST_F(SlicesSorterLog, SlicesAtOnePositionHaveNoSpacing)
{
  SlicesSorter sorter;
  sorter.Add(Axial(7));
  sorter.Add(Axial(7));
  sorter.Add(Axial(7));
  // Equal depths are no obstacle to sorting; the error comes only when the spacing turns out to be
  // 0.
  ASSERT_TRUE(sorter.Sort());
  double spacing = 0;
  try
  {
    sorter.ComputeSpacingBetweenSlices(spacing);
    FAIL() << "no error";
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, e.GetErrorCode());
    EXPECT_STREQ("Please call the Sort() method before", e.GetDetails());
  }
  EXPECT_NE(std::string::npos,
            error_.str().find("SlicesSorter::ComputeSpacingBetweenSlices(): (spacing <= 0)"));
}

TEST_F(SlicesSorterLog, PayloadMissingOrIndexOutOfRange)
{
  SlicesSorter sorter;
  sorter.Add(Axial(1));
  EXPECT_FALSE(sorter.HasPayload(0));
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { sorter.GetPayload(0); }));
  EXPECT_NE(std::string::npos,
            error_.str().find("SlicesSorter::SliceWithDepth::GetPayload(): (!HasPayload())"));
  // With one slice, 0 is the only valid index. HasPayload() also raises an error for a bad index
  // instead of answering false.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { sorter.GetPlane(1); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { sorter.HasPayload(1); }));
}
