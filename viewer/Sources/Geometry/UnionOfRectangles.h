// The outline of the union of axis-aligned rectangles: closed rectilinear chains tracing its
// boundary, so that a structure cut across its contour planes shows as one stepped contour per
// connected region rather than a pile of boxes.
#pragma once

#include "Geometry/BoundingBox2D.h"
#include "Geometry/SegmentTree.h"

#include "Geometry/ScenePoint.h"

#include <list>
#include <vector>

namespace VelkoraKrale
{
  class UnionOfRectangles
  {
  public:
    typedef std::vector<ScenePoint> Chain;

    // The cover state of a range of Y indices during the sweep.
    class Payload : public Velkora::IDynamicObject
    {
    public:
      enum Status
      {
        Status_Empty,
        Status_Partial,
        Status_Full
      };

    private:
      int count_;
      Status status_;

    public:
      Payload() : count_(0), status_(Status_Empty) {}

      int GetCount() const { return count_; }

      Status GetStatus() const { return status_; }

      void Add() { count_++; }

      // A count of 0 is ErrorCode_InternalError: a range removed more often than added.
      void Remove();

      void SetStatus(Status status) { status_ = status; }
    };

    class Factory : public SegmentTree::IPayloadFactory
    {
    public:
      virtual Velkora::IDynamicObject* Create() override { return new Payload; }
    };

    // Adds a range to the tree or removes it, keeping the statuses of the nodes up to date.
    class Visitor : public SegmentTree::IVisitor
    {
    private:
      bool add_;

    public:
      explicit Visitor(bool add) : add_(add) {}

      virtual void Visit(SegmentTree& node, bool fullyInside) override;
    };

    // Clears `chains`, then adds one chain per boundary of the union of the rectangles, its first
    // point repeated at its end. Rectangles without area are ignored. Coordinates are only
    // compared for exact equality, through their ranks, so touching sides merge exactly. Where
    // several corners meet at one point, a chain may pass through a point twice or hold
    // collinear points; chains of no length are left out.
    static void Apply(std::list<Chain>& chains, const std::vector<BoundingBox2D>& rectangles);
  };
} // namespace VelkoraKrale
