// Sorting the slices of a series along their normal.
#include "Geometry/SlicesSorter.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraAssert.h"

#include <algorithm>
#include <utility>

namespace VelkoraKrale
{
  namespace
  {
    // How far, in mm, a slice may lie from its place in a regular stack.
    const double SpacingTolerance = 0.001;

    // More distinct normals than this in one series are not worth counting: at most one slice
    // may differ from the others anyway.
    const size_t MaximumCandidates = 3;

    struct CandidateNormal
    {
      Vector normal;
      size_t count;
    };
  } // namespace

  SlicesSorter::SliceWithDepth::SliceWithDepth(const PlaneGeometry& plane,
                                               std::unique_ptr<Velkora::IDynamicObject> payload)
      : plane_(plane), depth_(0), payload_(std::move(payload))
  {
  }

  void SlicesSorter::SliceWithDepth::SetNormal(const Vector& normal)
  {
    depth_ = VectorMath::DotProduct(normal, plane_.GetOrigin());
  }

  const Velkora::IDynamicObject& SlicesSorter::SliceWithDepth::GetPayload() const
  {
    VELKORA_THROW_IF("SlicesSorter::SliceWithDepth", !HasPayload(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *payload_;
  }

  SlicesSorter::SlicesSorter() : hasNormal_(false) {}

  const SlicesSorter::SliceWithDepth& SlicesSorter::GetSlice(size_t index) const
  {
    if (index >= slices_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return *slices_[index];
  }

  void SlicesSorter::Add(const PlaneGeometry& plane, Velkora::IDynamicObject* payload)
  {
    // Owned at once, so that a failure to store it does not leak it.
    std::unique_ptr<Velkora::IDynamicObject> owned(payload);
    slices_.push_back(std::make_unique<SliceWithDepth>(plane, std::move(owned)));
  }

  const PlaneGeometry& SlicesSorter::GetPlane(size_t index) const
  {
    return GetSlice(index).GetPlane();
  }

  bool SlicesSorter::HasPayload(size_t index) const
  {
    return GetSlice(index).HasPayload();
  }

  const Velkora::IDynamicObject& SlicesSorter::GetPayload(size_t index) const
  {
    return GetSlice(index).GetPayload();
  }

  bool SlicesSorter::SelectNormal(Vector& normal) const
  {
    std::vector<CandidateNormal> candidates;
    for (const std::unique_ptr<SliceWithDepth>& slice : slices_)
    {
      const Vector& current = slice->GetPlane().GetNormal();
      bool matched = false;
      for (CandidateNormal& candidate : candidates)
      {
        if (SpatialToolbox::IsParallel(candidate.normal, current))
        {
          candidate.count++;
          matched = true;
          break;
        }
      }
      if (!matched && candidates.size() < MaximumCandidates)
      {
        candidates.push_back(CandidateNormal{current, 1});
      }
    }

    for (const CandidateNormal& candidate : candidates)
    {
      if (candidate.count == slices_.size() || candidate.count + 1 == slices_.size())
      {
        normal = candidate.normal;
        return true;
      }
    }
    return false;
  }

  void SlicesSorter::FilterNormal(const Vector& normal)
  {
    slices_.erase(std::remove_if(slices_.begin(), slices_.end(),
                                 [&normal](const std::unique_ptr<SliceWithDepth>& slice) {
                                   return !SpatialToolbox::IsParallel(
                                       normal, slice->GetPlane().GetNormal());
                                 }),
                  slices_.end());
  }

  void SlicesSorter::SetNormal(const Vector& normal)
  {
    for (std::unique_ptr<SliceWithDepth>& slice : slices_)
    {
      slice->SetNormal(normal);
    }
    normal_ = normal;
    hasNormal_ = true;
  }

  void SlicesSorter::SortInternal()
  {
    VELKORA_THROW_IF("SlicesSorter", !hasNormal_, Velkora::ErrorCode_BadSequenceOfCalls);
    // Stable, so that slices at one depth come out in a reproducible order.
    std::stable_sort(
        slices_.begin(), slices_.end(),
        [](const std::unique_ptr<SliceWithDepth>& a, const std::unique_ptr<SliceWithDepth>& b)
        { return a->GetDepth() < b->GetDepth(); });
  }

  bool SlicesSorter::Sort()
  {
    Vector normal;
    if (slices_.empty() || !SelectNormal(normal))
    {
      return false;
    }
    FilterNormal(normal);
    SetNormal(normal);
    SortInternal();
    return true;
  }

  bool SlicesSorter::ComputeSpacingBetweenSlices(double& spacing) const
  {
    if (slices_.size() < 2)
    {
      spacing = 1.0;
      return true;
    }

    const PlaneGeometry& first = slices_[0]->GetPlane();
    const Vector& origin = first.GetOrigin();
    spacing = first.DistanceAlongNormal(slices_[1]->GetPlane().GetOrigin()) -
              first.DistanceAlongNormal(origin);
    VELKORA_THROW_IF_MSG("SlicesSorter", spacing <= 0, Velkora::ErrorCode_BadSequenceOfCalls,
                         "Please call the Sort() method before");

    for (size_t i = 1; i < slices_.size(); i++)
    {
      const Vector expected = origin + (static_cast<double>(i) * spacing) * first.GetNormal();
      if (VectorMath::Norm(expected - slices_[i]->GetPlane().GetOrigin()) > SpacingTolerance)
      {
        return false;
      }
    }
    return true;
  }
} // namespace VelkoraKrale
