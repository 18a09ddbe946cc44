// The union of rectangles: a sweep along X over a segment tree of Y ranges, then the linking of
// the outline's edges into chains.
#include "Geometry/UnionOfRectangles.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <utility>

namespace VelkoraKrale
{
  namespace
  {
    typedef std::pair<size_t, size_t> Range; // [low, high) of Y indices
    typedef std::pair<size_t, size_t> Point; // (X index, Y index)

    struct Event
    {
      size_t x;
      bool isStart;
      Range y;
    };

    struct Edge
    {
      Point from;
      Point to;
    };

    // The distinct values of the bounds in increasing order, and the rank of a bound among them.
    class Coordinates
    {
    private:
      std::vector<double> values_;

    public:
      void Add(double value) { values_.push_back(value); }

      void Sort()
      {
        std::sort(values_.begin(), values_.end());
        values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
      }

      size_t GetIndex(double value) const
      {
        return static_cast<size_t>(std::lower_bound(values_.begin(), values_.end(), value) -
                                   values_.begin());
      }

      size_t GetSize() const { return values_.size(); }

      double GetValue(size_t index) const { return values_[index]; }
    };

    // Every node of the sweep's tree gets its payload from UnionOfRectangles::Factory.
    UnionOfRectangles::Payload& GetPayload(const SegmentTree& node)
    {
      return static_cast<UnionOfRectangles::Payload&>(node.GetPayload());
    }

    // Appends `range` to the pieces, extending the last one when it continues it.
    void AppendPiece(std::vector<Range>& pieces, const Range& range)
    {
      if (!pieces.empty() && pieces.back().second == range.first)
      {
        pieces.back().second = range.second;
      }
      else
      {
        pieces.push_back(range);
      }
    }

    // The parts of [a, b) that no rectangle covers, in increasing order.
    void AddUncovered(std::vector<Range>& pieces, const SegmentTree& node, size_t a, size_t b)
    {
      const UnionOfRectangles::Payload::Status status = GetPayload(node).GetStatus();
      if (status == UnionOfRectangles::Payload::Status_Full)
      {
        return;
      }
      if (status == UnionOfRectangles::Payload::Status_Empty && a <= node.GetLowBound() &&
          node.GetHighBound() <= b)
      {
        AppendPiece(pieces, Range(node.GetLowBound(), node.GetHighBound()));
      }
      else if (!node.IsLeaf())
      {
        if (a < node.GetMiddle())
        {
          AddUncovered(pieces, node.GetLeftChild(), a, b);
        }
        if (b > node.GetMiddle())
        {
          AddUncovered(pieces, node.GetRightChild(), a, b);
        }
      }
    }

    void AddUncoveredRange(std::vector<Range>& pieces, const SegmentTree& root, const Range& range)
    {
      if (range.first >= range.second)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
      AddUncovered(pieces, root, range.first, range.second);
    }

    // The pending pieces from the last to the first, a piece joined to the one taken before it
    // when that one ends where it starts.
    std::vector<Range> ListPieces(const std::vector<Range>& pending)
    {
      std::vector<Range> listed;
      for (auto piece = pending.rbegin(); piece != pending.rend(); ++piece)
      {
        if (piece->first >= piece->second)
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
        }
        if (!listed.empty() && listed.back().second == piece->first)
        {
          listed.back().second = piece->second;
        }
        else
        {
          listed.push_back(*piece);
        }
      }
      return listed;
    }

    // The parts of the ranges of `source` that no range of `removed` covers, in source order.
    std::vector<Range> Subtract(const std::vector<Range>& source, const std::vector<Range>& removed)
    {
      std::vector<Range> result;
      for (const Range& range : source)
      {
        std::vector<Range> parts(1, range);
        for (const Range& cut : removed)
        {
          std::vector<Range> kept;
          for (const Range& part : parts)
          {
            if (cut.second <= part.first || part.second <= cut.first)
            {
              kept.push_back(part);
              continue;
            }
            if (part.first < cut.first)
            {
              kept.push_back(Range(part.first, cut.first));
            }
            if (cut.second < part.second)
            {
              kept.push_back(Range(cut.second, part.second));
            }
          }
          parts.swap(kept);
        }
        result.insert(result.end(), parts.begin(), parts.end());
      }
      return result;
    }

    // The vertical edges at `x`: downwards (decreasing Y) where covered ranges end, upwards where
    // they start. Where the right side of a rectangle meets the left side of another at the same
    // X, both are inside the union: the overlap of the two is no edge at all. (Cancelling only
    // sides that coincide exactly would leave a spur inside the outline wherever they overlap
    // in part.)
    void AddVerticalEdges(std::vector<Edge>& verticals, size_t x, const std::vector<Range>& ends,
                          const std::vector<Range>& starts)
    {
      const std::vector<Range> rightSides = ListPieces(ends);
      const std::vector<Range> leftSides = ListPieces(starts);
      for (const Range& piece : Subtract(rightSides, leftSides))
      {
        verticals.push_back(Edge{Point(x, piece.second), Point(x, piece.first)});
      }
      for (const Range& piece : Subtract(leftSides, rightSides))
      {
        verticals.push_back(Edge{Point(x, piece.first), Point(x, piece.second)});
      }
    }

    // `events` sorted by X, the ends before the starts at each X.
    std::vector<Edge> SweepVerticalEdges(const std::vector<Event>& events, size_t yCount)
    {
      UnionOfRectangles::Factory factory;
      SegmentTree tree(0, yCount - 1, factory);
      UnionOfRectangles::Visitor adder(true);
      UnionOfRectangles::Visitor remover(false);

      std::vector<Edge> verticals;
      size_t i = 0;
      while (i < events.size())
      {
        const size_t x = events[i].x;
        std::vector<Range> ends;
        std::vector<Range> starts;
        for (; i < events.size() && events[i].x == x; i++)
        {
          const Event& event = events[i];
          if (event.isStart)
          {
            AddUncoveredRange(starts, tree, event.y);
            tree.VisitSegment(event.y.first, event.y.second, adder);
          }
          else
          {
            tree.VisitSegment(event.y.first, event.y.second, remover);
            AddUncoveredRange(ends, tree, event.y);
          }
        }
        AddVerticalEdges(verticals, x, ends, starts);
      }
      return verticals;
    }

    // Joins the end points of the vertical edges at equal Y, so that every corner has one
    // arriving and one leaving edge.
    std::vector<Edge> MakeHorizontalEdges(const std::vector<Edge>& verticals)
    {
      struct EndPoint
      {
        Point point;
        bool isStart;
      };
      std::vector<EndPoint> ends;
      ends.reserve(2 * verticals.size());
      for (const Edge& edge : verticals)
      {
        ends.push_back(EndPoint{edge.from, true});
        ends.push_back(EndPoint{edge.to, false});
      }
      std::stable_sort(ends.begin(), ends.end(),
                       [](const EndPoint& a, const EndPoint& b)
                       {
                         return std::make_pair(a.point.second, a.point.first) <
                                std::make_pair(b.point.second, b.point.first);
                       });

      std::vector<Edge> horizontals;
      for (size_t i = 0; i + 1 < ends.size(); i += 2)
      {
        const EndPoint& p = ends[i];
        const EndPoint& q = ends[i + 1];
        horizontals.push_back(p.isStart ? Edge{q.point, p.point} : Edge{p.point, q.point});
      }
      return horizontals;
    }

    // Follows the segments from end to start; each chain closes on the point it began with.
    // Where several segments leave one point, the chain goes on with the last unused one.
    std::list<std::vector<Point>> LinkSegments(const std::vector<Edge>& segments)
    {
      // The segments by start point, in segment order for one point.
      std::vector<size_t> byStart(segments.size());
      for (size_t i = 0; i < segments.size(); i++)
      {
        byStart[i] = i;
      }
      std::stable_sort(byStart.begin(), byStart.end(),
                       [&segments](size_t a, size_t b)
                       { return segments[a].from < segments[b].from; });
      auto findLastUnused =
          [&](bool& found, size_t& segment, const Point& start, const std::vector<bool>& used)
      {
        const auto last = std::upper_bound(byStart.begin(), byStart.end(), start,
                                           [&segments](const Point& point, size_t index)
                                           { return point < segments[index].from; });
        found = false;
        for (auto it = last; it != byStart.begin() && segments[*(it - 1)].from == start; --it)
        {
          if (!used[*(it - 1)])
          {
            found = true;
            segment = *(it - 1);
            return;
          }
        }
      };

      std::vector<bool> used(segments.size(), false);
      std::list<std::vector<Point>> chains;
      for (size_t first = 0; first < segments.size(); first++)
      {
        if (used[first])
        {
          continue;
        }
        std::vector<Point> chain(1, segments[first].from);
        size_t current = first;
        bool found = true;
        while (found)
        {
          used[current] = true;
          chain.push_back(segments[current].to);
          findLastUnused(found, current, segments[current].to, used);
        }
        chains.push_back(chain);
      }
      return chains;
    }
  } // namespace

  void UnionOfRectangles::Payload::Remove()
  {
    if (count_ == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }
    count_--;
  }

  void UnionOfRectangles::Visitor::Visit(SegmentTree& node, bool fullyInside)
  {
    Payload& payload = GetPayload(node);
    if (fullyInside)
    {
      if (add_)
      {
        payload.Add();
      }
      else
      {
        payload.Remove();
      }
    }

    if (payload.GetCount() > 0)
    {
      payload.SetStatus(Payload::Status_Full);
    }
    else if (node.IsLeaf() ||
             (GetPayload(node.GetLeftChild()).GetStatus() == Payload::Status_Empty &&
              GetPayload(node.GetRightChild()).GetStatus() == Payload::Status_Empty))
    {
      payload.SetStatus(Payload::Status_Empty);
    }
    else
    {
      payload.SetStatus(Payload::Status_Partial);
    }
  }

  void UnionOfRectangles::Apply(std::list<Chain>& chains,
                                const std::vector<BoundingBox2D>& rectangles)
  {
    chains.clear();

    std::vector<const BoundingBox2D*> boxes;
    Coordinates xs;
    Coordinates ys;
    for (const BoundingBox2D& rectangle : rectangles)
    {
      if (!rectangle.IsEmpty())
      {
        boxes.push_back(&rectangle);
        xs.Add(rectangle.GetX1());
        xs.Add(rectangle.GetX2());
        ys.Add(rectangle.GetY1());
        ys.Add(rectangle.GetY2());
      }
    }
    if (boxes.empty())
    {
      return;
    }
    xs.Sort();
    ys.Sort();

    std::vector<Event> events;
    events.reserve(2 * boxes.size());
    for (const BoundingBox2D* box : boxes)
    {
      const Range y(ys.GetIndex(box->GetY1()), ys.GetIndex(box->GetY2()));
      events.push_back(Event{xs.GetIndex(box->GetX1()), true, y});
      events.push_back(Event{xs.GetIndex(box->GetX2()), false, y});
    }
    // By X; at one X, the right sides that end there before the left sides that start there.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b)
                     { return a.x < b.x || (a.x == b.x && !a.isStart && b.isStart); });

    const std::vector<Edge> verticals = SweepVerticalEdges(events, ys.GetSize());
    std::vector<Edge> segments = MakeHorizontalEdges(verticals);
    segments.insert(segments.end(), verticals.begin(), verticals.end());

    for (const std::vector<Point>& indexes : LinkSegments(segments))
    {
      // Where several corners meet at one point, the pairing of end points may join a point to
      // itself: such a chain has no length and nothing to draw.
      if (std::all_of(indexes.begin(), indexes.end(),
                      [&indexes](const Point& point) { return point == indexes.front(); }))
      {
        continue;
      }
      Chain chain;
      chain.reserve(indexes.size());
      for (const Point& point : indexes)
      {
        chain.push_back(ScenePoint(xs.GetValue(point.first), ys.GetValue(point.second)));
      }
      chains.push_back(chain);
    }
  }
} // namespace VelkoraKrale
