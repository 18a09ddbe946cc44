// Segments, mitered joints and vertices of thick lines.
#include "OpenGL/ThickLinesGeometry.h"

#include "Geometry/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    struct Homogeneous
    {
      double x, y, w;
    };

    Homogeneous Cross(const Homogeneous& a, const Homogeneous& b)
    {
      return Homogeneous{a.y * b.w - a.w * b.y, a.w * b.x - a.x * b.w, a.x * b.y - a.y * b.x};
    }

    // Twice the signed area of the triangle (a, b, (x, y)).
    double SignedArea(const ScenePoint& a, const ScenePoint& b, double x, double y)
    {
      return (b.GetX() - a.GetX()) * (y - a.GetY()) - (b.GetY() - a.GetY()) * (x - a.GetX());
    }

    class Segment
    {
    public:
      ScenePoint p;
      ScenePoint q;
      bool empty;
      double startMiterX, startMiterY;
      double endMiterX, endMiterY;
      Homogeneous upper; // The centre line moved by one half-width along the normal
      Homogeneous lower; // ... and against it

      Segment(const ScenePoint& from, const ScenePoint& to) : p(from), q(to)
      {
        const double dx = q.GetX() - p.GetX();
        const double dy = q.GetY() - p.GetY();
        const double length = std::sqrt(dx * dx + dy * dy);
        empty = VectorMath::IsCloseToZero(length);
        if (empty)
        {
          return;
        }

        const double nx = -dy / length;
        const double ny = dx / length;
        startMiterX = endMiterX = nx;
        startMiterY = endMiterY = ny;
        upper = Cross(Homogeneous{p.GetX() + nx, p.GetY() + ny, 1},
                      Homogeneous{q.GetX() + nx, q.GetY() + ny, 1});
        lower = Cross(Homogeneous{p.GetX() - nx, p.GetY() - ny, 1},
                      Homogeneous{q.GetX() - nx, q.GetY() - ny, 1});
      }
    };

    // Joins a then b by moving their shared end to where their offset lines cross, unless the
    // segments are parallel, or turn so sharply that the two crossings fall on either side of
    // the chord from a's start to b's end, far away (which would draw a spike).
    void CreateMiter(Segment& a, Segment& b)
    {
      if (a.empty || b.empty)
      {
        return;
      }

      const Homogeneous i = Cross(a.upper, b.upper);
      const Homogeneous j = Cross(a.lower, b.lower);
      if (VectorMath::IsCloseToZero(i.w) || VectorMath::IsCloseToZero(j.w))
      {
        return;
      }

      const double ix = i.x / i.w;
      const double iy = i.y / i.w;
      const double jx = j.x / j.w;
      const double jy = j.y / j.w;
      if (SignedArea(a.p, b.q, ix, iy) * SignedArea(a.p, b.q, jx, jy) >= 0)
      {
        a.endMiterX = b.startMiterX = ix - a.q.GetX();
        a.endMiterY = b.startMiterY = iy - a.q.GetY();
      }
    }
  } // namespace

  ThickLinesGeometry::ThickLinesGeometry(const PolylineSceneLayer& layer)
      : halfThickness_(layer.GetThickness() / 2.0)
  {
    // At most one segment per point. The arrays are sized once and written through pointers:
    // the browser's build makes every call that may throw inside the loop costly.
    size_t maxSegments = 0;
    for (size_t c = 0; c < layer.GetChainCount(); c++)
    {
      maxSegments += layer.GetChain(c).points.size();
    }
    coords_.resize(maxSegments * 6 * 3);
    miters_.resize(maxSegments * 6 * 2);
    colors_.resize(maxSegments * 6 * 3);
    float* coords = coords_.data();
    float* miters = miters_.data();
    float* colors = colors_.data();

    std::vector<Segment> segments;
    segments.reserve(maxSegments);
    for (size_t c = 0; c < layer.GetChainCount(); c++)
    {
      const PolylineSceneLayer::Chain& chain = layer.GetChain(c);
      const PolylineSceneLayer::Points& points = chain.points;
      if (points.size() < 2)
      {
        continue;
      }

      segments.clear();
      for (size_t i = 1; i < points.size(); i++)
      {
        segments.emplace_back(points[i - 1], points[i]);
      }
      if (chain.closed)
      {
        segments.emplace_back(points.back(), points.front());
      }

      for (size_t i = 1; i < segments.size(); i++)
      {
        CreateMiter(segments[i - 1], segments[i]);
      }
      if (chain.closed)
      {
        CreateMiter(segments.back(), segments.front());
      }

      const float red = static_cast<float>(chain.red) / 255.0f;
      const float green = static_cast<float>(chain.green) / 255.0f;
      const float blue = static_cast<float>(chain.blue) / 255.0f;
      for (const Segment& s : segments)
      {
        if (s.empty)
        {
          continue;
        }

        // Two triangles: (p+, q-, q+) and (p+, p-, q-).
        const struct
        {
          const ScenePoint& point;
          float side;
          double miterX, miterY;
        } vertices[6] = {
            {s.p, 1, s.startMiterX, s.startMiterY},  {s.q, -1, s.endMiterX, s.endMiterY},
            {s.q, 1, s.endMiterX, s.endMiterY},      {s.p, 1, s.startMiterX, s.startMiterY},
            {s.p, -1, s.startMiterX, s.startMiterY}, {s.q, -1, s.endMiterX, s.endMiterY},
        };
        for (const auto& v : vertices)
        {
          *coords++ = static_cast<float>(v.point.GetX());
          *coords++ = static_cast<float>(v.point.GetY());
          *coords++ = v.side;
          *miters++ = static_cast<float>(v.miterX);
          *miters++ = static_cast<float>(v.miterY);
          *colors++ = red;
          *colors++ = green;
          *colors++ = blue;
        }
      }
    }

    coords_.resize(static_cast<size_t>(coords - coords_.data()));
    miters_.resize(static_cast<size_t>(miters - miters_.data()));
    colors_.resize(static_cast<size_t>(colors - colors_.data()));
  }

  void ThickLinesGeometry::ComputeUniforms(float& thickness, float& antialiasingStart,
                                           double zoom) const
  {
    const double t = std::max(halfThickness_, 2.0);
    thickness = static_cast<float>(t / zoom);
    antialiasingStart = static_cast<float>(std::max(halfThickness_ - 2.0, 0.0) / t);
  }
} // namespace VelkoraKrale
