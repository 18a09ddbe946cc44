// Orders the slices of a series along their common normal and checks that they are regularly
// spaced, so that they can be stacked into one volume.
#pragma once

#include "Geometry/PlaneGeometry.h"
#include "Geometry/Vector.h"

#include "Core/IDynamicObject.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class SlicesSorter
  {
  private:
    class SliceWithDepth
    {
    private:
      PlaneGeometry plane_;
      double depth_;
      std::unique_ptr<Velkora::IDynamicObject> payload_;

    public:
      SliceWithDepth(const PlaneGeometry& plane, std::unique_ptr<Velkora::IDynamicObject> payload);

      const PlaneGeometry& GetPlane() const { return plane_; }

      double GetDepth() const { return depth_; }

      void SetNormal(const Vector& normal);

      bool HasPayload() const { return payload_ != nullptr; }

      const Velkora::IDynamicObject& GetPayload() const;
    };

    std::vector<std::unique_ptr<SliceWithDepth>> slices_;
    bool hasNormal_;
    Vector normal_;

    const SliceWithDepth& GetSlice(size_t index) const;

    bool SelectNormal(Vector& normal) const;

    void FilterNormal(const Vector& normal);

    void SetNormal(const Vector& normal);

    void SortInternal();

  public:
    SlicesSorter();

    void Reserve(size_t count) { slices_.reserve(count); }

    // Takes ownership of `payload` (the sorter deletes it), which may be null.
    void Add(const PlaneGeometry& plane, Velkora::IDynamicObject* payload);

    void Add(const PlaneGeometry& plane) { Add(plane, nullptr); }

    size_t GetCount() const { return slices_.size(); }

    // `index` is 0-based, below GetCount(), else ErrorCode_ParameterOutOfRange.
    const PlaneGeometry& GetPlane(size_t index) const;

    bool HasPayload(size_t index) const;

    // Without a payload: ErrorCode_BadSequenceOfCalls.
    const Velkora::IDynamicObject& GetPayload(size_t index) const;

    // Keeps the slices whose normal all of them but at most one share, dropping (and deleting)
    // the others, and orders them by increasing depth along that normal; ties keep their order
    // of insertion. False, with nothing changed, for no slice or no such common normal.
    bool Sort();

    // The distance from slice 0 to slice 1 along slice 0's normal (1.0 for fewer than two
    // slices), and whether every slice lies within 0.001 mm of its place at that regular
    // spacing. Slices not sorted (or two at one position) raise ErrorCode_BadSequenceOfCalls.
    bool ComputeSpacingBetweenSlices(double& spacing) const;
  };
} // namespace VelkoraKrale
