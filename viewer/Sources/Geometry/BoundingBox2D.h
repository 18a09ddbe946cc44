// An axis-aligned 2D extent (plane or scene coordinates), empty until a point is added.
#pragma once

namespace VelkoraKrale
{
  class BoundingBox2D
  {
  private:
    bool empty_;
    double x1_;
    double y1_;
    double x2_;
    double y2_;

  public:
    // Empty, all bounds 0.
    BoundingBox2D();

    // Not empty; each pair is swapped as needed so that x1 <= x2 and y1 <= y2.
    BoundingBox2D(double x1, double y1, double x2, double y2);

    // Empty, all bounds 0.
    void Clear();

    // The first point of an empty extent sets all four bounds; later points widen them.
    void AddPoint(double x, double y);

    // Widens this extent to hold `other`, unless `other` has never received a point; a
    // degenerate `other` (a point, a horizontal line) still counts.
    void Union(const BoundingBox2D& other);

    // True for an extent that never received a point, and also for one without area: width or
    // height within ten double-precision epsilons of zero.
    bool IsEmpty() const;

    double GetX1() const { return x1_; }

    double GetY1() const { return y1_; }

    double GetX2() const { return x2_; }

    double GetY2() const { return y2_; }

    double GetWidth() const { return x2_ - x1_; }

    double GetHeight() const { return y2_ - y1_; }

    double GetCenterX() const { return (x1_ + x2_) / 2.0; }

    double GetCenterY() const { return (y1_ + y2_) / 2.0; }
  };
} // namespace VelkoraKrale
