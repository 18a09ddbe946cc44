// Orders the slices of a series along their common normal and finds the regular step on which
// they stack into one volume.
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
    size_t otherNormals_;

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

    // Keeps the slices of the most common normal (the first found on a tie), dropping (and
    // deleting) the others, and orders them by increasing depth along that normal; ties keep
    // their order of insertion. False, with nothing changed, for no slice.
    bool Sort();

    // How many slices the last Sort() dropped for another orientation.
    size_t GetOtherNormalsCount() const { return otherNormals_; }

    // The distance from slice 0 to slice 1 along slice 0's normal (1.0 for fewer than two
    // slices), and whether every slice lies within 0.001 mm of its place at that regular
    // spacing. Slices not sorted (or two at one position) raise ErrorCode_BadSequenceOfCalls.
    bool ComputeSpacingBetweenSlices(double& spacing) const;

    // The share of the step by which a slice may lie off its place on a regular stack.
    static constexpr double StackTolerance = 0.01;

    // Lays the sorted slices on the largest regular step on which most of them lie within
    // StackTolerance of the step: places[i] is slice i's index on that stack (the first slice
    // kept is at 0; missing slices leave gaps), or -1 for a slice left out (off its place, or at
    // the place of an earlier slice). A single slice gets the step 1.0. False, when no step
    // holds at least half of the slices on at most four times as many places, or when the
    // slices are not sorted.
    bool ComputeRegularStack(double& step, std::vector<int>& places) const;
  };
} // namespace VelkoraKrale
