// The outline of a union of rectangles, and the segment tree its sweep runs on.
#include "Geometry/UnionOfRectangles.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Pairs of (x, y), which compare exactly and can be written as plain lists in the expected
  // results.
  typedef std::vector<std::pair<double, double>> Points;

  // Runs the sweep and copies its chains in the order they come, so that the callers can check the
  // order of chains, the starting corner and the direction.
  std::vector<Points> Outline(const std::vector<BoundingBox2D>& rectangles)
  {
    std::list<UnionOfRectangles::Chain> chains;
    chains.push_back(UnionOfRectangles::Chain(3)); // must be cleared
    UnionOfRectangles::Apply(chains, rectangles);
    std::vector<Points> result;
    for (const UnionOfRectangles::Chain& chain : chains)
    {
      Points points;
      for (const ScenePoint& p : chain)
      {
        points.emplace_back(p.GetX(), p.GetY());
      }
      result.push_back(points);
    }
    return result;
  }

  // Twice the signed area (shoelace); the outer boundaries of the outline come out clockwise
  // in (x, y), their holes the other way round.
  double TwiceSignedArea(const Points& chain)
  {
    // The loop takes consecutive pairs only, so the chain must repeat its first point at the end.
    // The rectangle from (1, 2) to (4, 6) gives 6 + 4 - 18 - 16 = -24, twice its area of 12,
    // negative because it is clockwise.
    double sum = 0;
    for (size_t i = 0; i + 1 < chain.size(); i++)
    {
      sum += chain[i].first * chain[i + 1].second - chain[i + 1].first * chain[i].second;
    }
    return sum;
  }

  // Lets a test check that the tree refuses a factory that creates no payload.
  class NullFactory : public SegmentTree::IPayloadFactory
  {
  public:
    Velkora::IDynamicObject* Create() override { return nullptr; }
  };

  // Keeps the bounds and the flag of each visited node in call order, so that a comparison also
  // checks that children come before their parent.
  class Recorder : public SegmentTree::IVisitor
  {
  public:
    std::vector<std::pair<std::pair<size_t, size_t>, bool>> visits;

    void Visit(SegmentTree& node, bool fullyInside) override
    {
      visits.push_back({{node.GetLowBound(), node.GetHighBound()}, fullyInside});
    }
  };
} // namespace

TEST(SegmentTree, SplitsAtTheMiddleAndVisitsOverlappingNodesChildrenFirst)
{
  UnionOfRectangles::Factory factory;
  // Bounds are half-open: [0, 5) splits at 2 into [0, 2) and [2, 5). The left child splits again
  // into [0, 1) and [1, 2), which are leaves, and asking a leaf for a child is an error.
  SegmentTree tree(0, 5, factory);
  EXPECT_EQ(2u, tree.GetMiddle());
  EXPECT_EQ(2u, tree.GetLeftChild().GetHighBound());
  EXPECT_TRUE(tree.GetLeftChild().GetLeftChild().IsLeaf());
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { tree.GetLeftChild().GetLeftChild().GetLeftChild(); }));

  Recorder recorder;
  tree.VisitSegment(1, 4, recorder);
  // [0,2) overlaps: its child [1,2) inside; [2,5) overlaps: [2,3) inside, [3,5) overlaps with
  // its child [3,4) inside.
  const std::vector<std::pair<std::pair<size_t, size_t>, bool>> expected = {
      {{1, 2}, true},  {{0, 2}, false}, {{2, 3}, true}, {{3, 4}, true},
      {{3, 5}, false}, {{2, 5}, false}, {{0, 5}, false}};
  EXPECT_EQ(expected, recorder.visits);

  // A segment with equal bounds is empty and is refused, both for a visit and for building a tree.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { tree.VisitSegment(3, 3, recorder); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { SegmentTree(2, 2, factory); }));
  NullFactory nullFactory;
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([&] { SegmentTree(0, 4, nullFactory); }));
}

TEST(UnionOfRectangles, PayloadCountNeverGoesBelowZero)
{
  // A new payload counts no rectangle, so removing one is an error at once.
  UnionOfRectangles::Payload payload;
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([&] { payload.Remove(); }));
}

TEST(UnionOfRectangles, ArrangementsOfTheEdgeCases)
{
  struct Case
  {
    const char* name;
    std::vector<BoundingBox2D> rectangles;
    std::vector<Points> expected;
  };
  // Each expected chain starts at the corner with the lowest y and, on that side, the largest x,
  // then runs towards smaller x, and ends on its first point again. Shared sides leave no trace:
  // the stacked rectangles have no point at y = 1. Rectangles without area give no chain.
  const Case cases[] = {
      {"single", {BoundingBox2D(1, 2, 4, 6)}, {{{4, 2}, {1, 2}, {1, 6}, {4, 6}, {4, 2}}}},
      {"stacked, one shared side",
       {BoundingBox2D(0, 0, 2, 1), BoundingBox2D(0, 1, 2, 3)},
       {{{2, 0}, {0, 0}, {0, 3}, {2, 3}, {2, 0}}}},
      {"side by side, one shared side",
       {BoundingBox2D(0, 0, 1, 2), BoundingBox2D(1, 0, 3, 2)},
       {{{3, 0}, {0, 0}, {0, 2}, {3, 2}, {3, 0}}}},
      {"disjoint, by lowest Y then X",
       {BoundingBox2D(5, 5, 6, 6), BoundingBox2D(0, 0, 1, 1)},
       {{{1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{6, 5}, {5, 5}, {5, 6}, {6, 6}, {6, 5}}}},
      {"contained",
       {BoundingBox2D(0, 0, 4, 4), BoundingBox2D(1, 1, 2, 2)},
       {{{4, 0}, {0, 0}, {0, 4}, {4, 4}, {4, 0}}}},
      {"no area", {BoundingBox2D(0, 0, 0, 3), BoundingBox2D(1, 1, 5, 1)}, {}},
      {"none", {}, {}},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, Outline(c.rectangles)) << c.name;
  }
}

TEST(UnionOfRectangles, SlicesOfAContourStackGiveOneSteppedOutline)
{
  // Three slices 3 mm thick, widest in the middle, as a coronal cut of a round structure.
  const std::vector<Points> outline =
      Outline({BoundingBox2D(-2, 0, 2, 3), BoundingBox2D(-4, 3, 4, 6), BoundingBox2D(-1, 6, 1, 9)});
  ASSERT_EQ(1u, outline.size());
  const Points& chain = outline[0];
  EXPECT_EQ(13u, chain.size()) << "12 corners, the first repeated";
  EXPECT_EQ(chain.front(), chain.back());
  std::set<double> heights;
  for (const auto& p : chain)
  {
    heights.insert(p.second);
  }
  EXPECT_EQ((std::set<double>{0, 3, 6, 9}), heights) << "steps one slice tall";
  // The three slices have areas of 12, 24 and 6, so the clockwise outline gives -2 * 42 = -84.
  EXPECT_DOUBLE_EQ(-2 * (4 * 3 + 8 * 3 + 2 * 3), TwiceSignedArea(chain));
}

TEST(UnionOfRectangles, OverlappingRectanglesGiveTheBoundaryOfTheirUnion)
{
  // Random rectangles on a small grid, overlapping and touching in every way: the outline is
  // closed and rectilinear, it encloses the area of the union (holes wind the other way), and
  // its length is the union's perimeter, so that no edge runs inside the union.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> coordinate(0, 12);
  for (int trial = 0; trial < 300; trial++)
  {
    std::vector<BoundingBox2D> rectangles;
    // Cycles through 1 to 9 rectangles.
    const int count = 1 + trial % 9;
    for (int i = 0; i < count; i++)
    {
      // Four separate statements fix the order of the draws; as arguments of one call they could
      // be evaluated in any order. The corners may come out equal or reversed, so the coverage
      // below is read back through the rectangle's own getters.
      const double x1 = coordinate(random);
      const double y1 = coordinate(random);
      const double x2 = coordinate(random);
      const double y2 = coordinate(random);
      rectangles.push_back(BoundingBox2D(x1, y1, x2, y2));
    }

    // Cell (x, y) is stored at [x + 1][y + 1]. The empty border around the 12 by 12 cells lets the
    // neighbour tests below read x - 1 and x + 1 without leaving the array.
    bool covered[14][14] = {};
    for (int x = 0; x < 12; x++)
    {
      for (int y = 0; y < 12; y++)
      {
        for (const BoundingBox2D& r : rectangles)
        {
          // All corners are integers, so a unit cell is either entirely inside a rectangle or
          // entirely outside it.
          if (!r.IsEmpty() && r.GetX1() <= x && x + 1 <= r.GetX2() && r.GetY1() <= y &&
              y + 1 <= r.GetY2())
          {
            covered[x + 1][y + 1] = true;
          }
        }
      }
    }
    int cells = 0;
    int perimeter = 0;
    for (int x = 1; x <= 12; x++)
    {
      for (int y = 1; y <= 12; y++)
      {
        if (covered[x][y])
        {
          cells++;
          // Counts the sides that face an uncovered cell. Two covered cells side by side have
          // three such sides each, a perimeter of 6.
          perimeter +=
              !covered[x - 1][y] + !covered[x + 1][y] + !covered[x][y - 1] + !covered[x][y + 1];
        }
      }
    }

    double area = 0;
    double length = 0;
    for (const Points& chain : Outline(rectangles))
    {
      // The smallest closed rectilinear chain has four corners and the repeated first one.
      ASSERT_GE(chain.size(), 5u) << trial;
      EXPECT_EQ(chain.front(), chain.back()) << trial;
      for (size_t i = 0; i + 1 < chain.size(); i++)
      {
        EXPECT_TRUE(chain[i].first == chain[i + 1].first || chain[i].second == chain[i + 1].second)
            << trial;
        // One of the two differences is 0 on a horizontal or vertical edge, so their sum is the
        // edge's length.
        length += std::abs(chain[i + 1].first - chain[i].first) +
                  std::abs(chain[i + 1].second - chain[i].second);
      }
      // Holes have the opposite sign and subtract themselves: a 3 by 3 square without its middle
      // cell gives -18 + 2 = -16, twice its 8 cells.
      area += TwiceSignedArea(chain);
    }
    EXPECT_DOUBLE_EQ(-2.0 * cells, area) << "trial " << trial;
    EXPECT_DOUBLE_EQ(perimeter, length) << "trial " << trial;
  }
}
