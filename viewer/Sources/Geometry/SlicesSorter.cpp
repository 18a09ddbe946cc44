// Sorting the slices of a series along their normal.
#include "Geometry/SlicesSorter.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace VelkoraKrale
{
  namespace
  {
    // How far, in mm, a slice may lie from its place in a regular stack.
    const double SpacingTolerance = 0.001;

    // More distinct normals than this in one series are not worth counting.
    const size_t MaximumCandidates = 8;

    // Neighbours closer than this (in mm) along the normal stand at one place.
    const double SamePlaceDistance = 0.001;

    // A stack may hold at most this many places per slice kept (the rest are gaps).
    const size_t MaximumPlacesPerSlice = 4;

    // Finer steps than the smallest distance divided by this are not tried.
    const unsigned int MaximumStepDivisor = 4;

    const long LeftOut = std::numeric_limits<long>::min();

    // A regular stack through the slices: place k lies at depth offset + k * step.
    struct StackFit
    {
      double offset;
      double step;
      std::vector<long> places;
      size_t kept;
      long span;
    };

    double Median(std::vector<double> values)
    {
      std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
      return values[values.size() / 2];
    }

    // Least squares through the (place, depth) pairs of the slices that lie within `reach`
    // of the current line; keeps the line when fewer than two distinct places remain.
    void RefitLine(StackFit& fit, const std::vector<double>& depths, double reach)
    {
      double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (size_t i = 0; i < depths.size(); i++)
      {
        const double x = static_cast<double>(fit.places[i]);
        if (std::abs(depths[i] - (fit.offset + x * fit.step)) <= reach)
        {
          n += 1;
          sx += x;
          sy += depths[i];
          sxx += x * x;
          sxy += x * depths[i];
        }
      }
      const double denominator = n * sxx - sx * sx;
      if (n >= 2 && denominator > 0)
      {
        fit.step = (n * sxy - sx * sy) / denominator;
        fit.offset = (sy - fit.step * sx) / n;
      }
    }

    // Moves the line to the median of the slices' offsets from it: a few slices off their place
    // do not pull it.
    void CenterLine(StackFit& fit, const std::vector<double>& depths)
    {
      std::vector<double> offsets(depths.size());
      for (size_t i = 0; i < depths.size(); i++)
      {
        offsets[i] = depths[i] - static_cast<double>(fit.places[i]) * fit.step;
      }
      fit.offset = Median(offsets);
    }

    // The slices' places on the stack of `step`: first from neighbour to neighbour (no drift
    // from a step slightly off), then again from the line fitted through the slices near it.
    StackFit FitStack(const std::vector<double>& depths, const std::vector<double>& offPlane,
                      double step)
    {
      StackFit fit{depths[0], step, std::vector<long>(depths.size(), 0), 0, 0};
      for (size_t i = 1; i < depths.size(); i++)
      {
        fit.places[i] = fit.places[i - 1] + std::lround((depths[i] - depths[i - 1]) / step);
      }
      CenterLine(fit, depths);
      RefitLine(fit, depths, 4 * SlicesSorter::StackTolerance * step);
      if (fit.step <= 0)
      {
        fit.kept = 0;
        return fit;
      }
      for (size_t i = 0; i < depths.size(); i++)
      {
        fit.places[i] = std::lround((depths[i] - fit.offset) / fit.step);
      }
      CenterLine(fit, depths);
      RefitLine(fit, depths, SlicesSorter::StackTolerance * fit.step);

      // Off its place, in the plane or along the normal, or at an earlier slice's place: out.
      const double tolerance = SlicesSorter::StackTolerance * fit.step;
      long first = 0, last = 0, previous = 0;
      for (size_t i = 0; i < depths.size(); i++)
      {
        const long place = std::lround((depths[i] - fit.offset) / fit.step);
        const double off = depths[i] - (fit.offset + static_cast<double>(place) * fit.step);
        if (std::abs(off) > tolerance || offPlane[i] > tolerance ||
            (fit.kept > 0 && place == previous))
        {
          fit.places[i] = LeftOut;
          continue;
        }
        fit.places[i] = place;
        first = fit.kept == 0 ? place : first;
        last = place;
        previous = place;
        fit.kept++;
      }
      fit.span = fit.kept == 0 ? 0 : last - first + 1;
      for (long& place : fit.places)
      {
        place = place == LeftOut ? LeftOut : place - first;
      }
      return fit;
    }

    // Turns slices added in any order into a stack that can be checked for regular spacing. Sort
    // picks the normal that all slices but at most one share, drops the odd one, gives each
    // remaining slice its depth along that normal and orders them by it.
    // ComputeSpacingBetweenSlices relies on that order. The slices are rearranged in place, so an
    // index passed to the getters before Sort may designate another slice afterwards.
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
    // The depth is measured from the world origin, not from the first slice; only differences
    // matter for sorting. Normal (0, 0, 1) and origin (-120, -80, 35) give 35.
    depth_ = VectorMath::DotProduct(normal, plane_.GetOrigin());
  }

  const Velkora::IDynamicObject& SlicesSorter::SliceWithDepth::GetPayload() const
  {
    VELKORA_THROW_IF("SlicesSorter::SliceWithDepth", !HasPayload(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *payload_;
  }

  SlicesSorter::SlicesSorter() : hasNormal_(false), otherNormals_(0) {}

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

    const CandidateNormal* best = nullptr;
    for (const CandidateNormal& candidate : candidates)
    {
      if (best == nullptr || candidate.count > best->count)
      {
        best = &candidate;
      }
    }
    if (best == nullptr)
    {
      return false;
    }
    normal = best->normal;
    return true;
  }

  void SlicesSorter::FilterNormal(const Vector& normal)
  {
    // The slices kept stay in their relative order, which the stable sort later relies on for
    // ties.
    slices_.erase(std::remove_if(slices_.begin(), slices_.end(),
                                 [&normal](const std::unique_ptr<SliceWithDepth>& slice) {
                                   return !SpatialToolbox::IsParallel(
                                       normal, slice->GetPlane().GetNormal());
                                 }),
                  slices_.end());
  }

  void SlicesSorter::SetNormal(const Vector& normal)
  {
    // Depths are stored, not computed on demand: a slice added after this has depth 0 until the
    // next Sort recomputes them all.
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
    const size_t before = slices_.size();
    FilterNormal(normal);
    otherNormals_ = before - slices_.size();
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
    // The first two slices alone define the spacing: depths 10 and 12.5 give 2.5. It remains set
    // even when the check below returns false.
    spacing = first.DistanceAlongNormal(slices_[1]->GetPlane().GetOrigin()) -
              first.DistanceAlongNormal(origin);
    VELKORA_THROW_IF_MSG("SlicesSorter", spacing <= 0, Velkora::ErrorCode_BadSequenceOfCalls,
                         "Please call the Sort() method before");

    // Whole 3D positions are compared, so a sideways shift fails too, which is why slice 1 is also
    // checked. An error in the first gap grows with the index: 2.5002 measured for a true 2.5 puts
    // slice 10 off by 0.002 mm, beyond the tolerance.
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

  bool SlicesSorter::ComputeRegularStack(double& step, std::vector<int>& places) const
  {
    VELKORA_THROW_IF("SlicesSorter", !hasNormal_, Velkora::ErrorCode_BadSequenceOfCalls);
    places.assign(slices_.size(), -1);
    if (slices_.empty())
    {
      return false;
    }

    // Depths along the first slice's normal, and how far each origin lies beside that line.
    const PlaneGeometry& first = slices_[0]->GetPlane();
    const Vector& origin = first.GetOrigin();
    std::vector<double> depths(slices_.size()), offPlane(slices_.size());
    std::vector<double> distances;
    for (size_t i = 0; i < slices_.size(); i++)
    {
      const Vector& current = slices_[i]->GetPlane().GetOrigin();
      depths[i] = first.DistanceAlongNormal(current) - first.DistanceAlongNormal(origin);
      offPlane[i] = VectorMath::Norm(current - (origin + depths[i] * first.GetNormal()));
      if (i > 0 && depths[i] - depths[i - 1] > SamePlaceDistance)
      {
        distances.push_back(depths[i] - depths[i - 1]);
      }
    }

    if (distances.empty())
    {
      step = 1.0; // one slice, or all at one place: the first one stands for them
      places[0] = 0;
      return true;
    }

    // The step is the smallest distance or the usual one, or a fraction of them when the
    // distances are mixed; the one that keeps the most slices on the fewest places wins.
    const double bases[] = {*std::min_element(distances.begin(), distances.end()),
                            Median(distances)};
    StackFit best{0, 0, {}, 0, 0};
    for (double base : bases)
    {
      for (unsigned int divisor = 1; divisor <= MaximumStepDivisor; divisor++)
      {
        StackFit fit = FitStack(depths, offPlane, base / divisor);
        if (fit.kept > best.kept || (fit.kept == best.kept && fit.span < best.span))
        {
          best = std::move(fit);
        }
      }
    }

    if (best.kept < 2 || 2 * best.kept < slices_.size() ||
        static_cast<size_t>(best.span) > MaximumPlacesPerSlice * best.kept)
    {
      return false;
    }
    step = best.step;
    for (size_t i = 0; i < slices_.size(); i++)
    {
      places[i] = best.places[i] == LeftOut ? -1 : static_cast<int>(best.places[i]);
    }
    return true;
  }
} // namespace VelkoraKrale
