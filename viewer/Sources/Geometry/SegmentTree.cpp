// The segment tree of the union of rectangles.
#include "Geometry/SegmentTree.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  // Builds the whole tree at once, halving a half-open range until each leaf covers one index, so
  // n indices give 2n - 1 nodes. VisitSegment later splits a queried range over these nodes, and
  // its children-first order lets a visitor derive a node's state from its children.
  SegmentTree::SegmentTree(size_t lowBound, size_t highBound, IPayloadFactory& factory)
      : lowBound_(lowBound), highBound_(highBound)
  {
    if (lowBound >= highBound)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    payload_.reset(factory.Create());
    if (payload_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    // With two or more indices the middle lies strictly between the bounds, so neither child is
    // empty: [2, 5) splits into [2, 3) and [3, 5).
    if (highBound - lowBound >= 2)
    {
      const size_t middle = GetMiddle();
      leftChild_ = std::make_unique<SegmentTree>(lowBound, middle, factory);
      rightChild_ = std::make_unique<SegmentTree>(middle, highBound, factory);
    }
  }

  SegmentTree& SegmentTree::GetLeftChild() const
  {
    if (leftChild_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return *leftChild_;
  }

  SegmentTree& SegmentTree::GetRightChild() const
  {
    if (rightChild_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return *rightChild_;
  }

  void SegmentTree::VisitSegment(size_t a, size_t b, IVisitor& visitor)
  {
    if (a >= b)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    if (a >= highBound_ || b <= lowBound_)
    {
      return; // no overlap
    }
    if (a <= lowBound_ && highBound_ <= b)
    {
      visitor.Visit(*this, true);
      return;
    }
    // A leaf never gets here, since overlapping it means covering it, so the child getters cannot
    // throw. On [0, 4), visiting [1, 3) reaches leaves 1 and 2 through both halves.
    const size_t middle = GetMiddle();
    if (a < middle)
    {
      GetLeftChild().VisitSegment(a, b, visitor);
    }
    if (b > middle)
    {
      GetRightChild().VisitSegment(a, b, visitor);
    }
    visitor.Visit(*this, false);
  }
} // namespace VelkoraKrale
