// A segment tree over a half-open range of indices: each node covers [lo, hi) and owns a
// payload, its children covering [lo, mid) and [mid, hi). The sweep of the union of rectangles
// keeps its cover counts in it.
#pragma once

#include "Core/IDynamicObject.h"

#include <cstddef>
#include <memory>

namespace VelkoraKrale
{
  class SegmentTree
  {
  public:
    class IPayloadFactory
    {
    public:
      virtual ~IPayloadFactory() {}

      // A new payload, owned by the node it is made for; null is refused.
      virtual Velkora::IDynamicObject* Create() = 0;
    };

    class IVisitor
    {
    public:
      virtual ~IVisitor() {}

      // `fullyInside`: the node's range lies wholly inside the visited range.
      virtual void Visit(SegmentTree& node, bool fullyInside) = 0;
    };

  private:
    size_t lowBound_;
    size_t highBound_;
    std::unique_ptr<SegmentTree> leftChild_;
    std::unique_ptr<SegmentTree> rightChild_;
    std::unique_ptr<Velkora::IDynamicObject> payload_;

  public:
    // lowBound < highBound, else ErrorCode_ParameterOutOfRange; a factory that returns null is
    // ErrorCode_NullPointer.
    SegmentTree(size_t lowBound, size_t highBound, IPayloadFactory& factory);

    SegmentTree(const SegmentTree&) = delete;
    SegmentTree& operator=(const SegmentTree&) = delete;

    size_t GetLowBound() const { return lowBound_; }

    size_t GetHighBound() const { return highBound_; }

    // (lo + hi) / 2, rounded down: where the children meet.
    size_t GetMiddle() const { return (lowBound_ + highBound_) / 2; }

    bool IsLeaf() const { return leftChild_ == nullptr; }

    // ErrorCode_BadSequenceOfCalls on a leaf.
    SegmentTree& GetLeftChild() const;

    SegmentTree& GetRightChild() const;

    Velkora::IDynamicObject& GetPayload() const { return *payload_; }

    // Visits the nodes that overlap [a, b) (a < b, else ErrorCode_ParameterOutOfRange): a node
    // inside the range is visited alone, without its children; a node that only overlaps it is
    // visited after the children that overlap it.
    void VisitSegment(size_t a, size_t b, IVisitor& visitor);
  };
} // namespace VelkoraKrale
