// Accumulation of a dose-volume histogram and its readings.
#include "Volumes/DoseVolumeHistogram.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VelkoraKrale
{
  DoseVolumeHistogram::DoseVolumeHistogram(double maximumDose, double binWidth)
      : binWidth_(binWidth), finished_(false), volume_(0), doseVolume_(0),
        minimum_(std::numeric_limits<double>::infinity()),
        maximum_(-std::numeric_limits<double>::infinity())
  {
    if (!(binWidth > 0) || !(maximumDose >= 0) || !std::isfinite(maximumDose / binWidth))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    const size_t count = static_cast<size_t>(std::floor(maximumDose / binWidth)) + 2;
    bins_.assign(count, 0);
    steps_.assign(count + 1, 0);
  }

  size_t DoseVolumeHistogram::GetBin(double dose) const
  {
    if (!(dose > 0))
    {
      return 0;
    }
    return std::min(static_cast<size_t>(dose / binWidth_), bins_.size() - 1);
  }

  void DoseVolumeHistogram::AddUniform(double low, double high, double volume)
  {
    if (finished_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    if (!(volume > 0))
    {
      return;
    }
    if (high < low)
    {
      std::swap(low, high);
    }
    // No dose is below 0: a rescale's rounding may still give a hair less.
    low = std::max(low, 0.0);
    high = std::max(high, 0.0);
    volume_ += volume;
    doseVolume_ += volume * (low + high) / 2.0;
    minimum_ = std::min(minimum_, low);
    maximum_ = std::max(maximum_, high);

    const size_t first = GetBin(low);
    const size_t last = GetBin(high);
    if (first == last)
    {
      bins_[first] += volume;
      return;
    }
    // The two partial bins at the ends directly; the full ones between them through the
    // changes of the density, summed up by Finish(), so that a wide spread costs no more.
    const double density = volume / (high - low);
    bins_[first] += density * (static_cast<double>(first + 1) * binWidth_ - low);
    bins_[last] += density * (high - static_cast<double>(last) * binWidth_);
    const double full = density * binWidth_;
    steps_[first + 1] += full;
    steps_[last] -= full;
  }

  void DoseVolumeHistogram::Finish()
  {
    if (finished_)
    {
      return;
    }
    double density = 0;
    for (size_t i = 0; i < bins_.size(); i++)
    {
      density += steps_[i];
      bins_[i] += density;
    }
    steps_.clear();
    cumulative_.assign(bins_.size() + 1, 0);
    for (size_t i = bins_.size(); i-- > 0;)
    {
      cumulative_[i] = cumulative_[i + 1] + bins_[i];
    }
    finished_ = true;
  }

  void DoseVolumeHistogram::GetBinExtent(double& low, double& high, size_t bin) const
  {
    // The volume of a bin is taken as spread evenly over the part of it between the minimum and
    // the maximum dose.
    low = std::max(minimum_, static_cast<double>(bin) * binWidth_);
    high = std::min(maximum_, static_cast<double>(bin + 1) * binWidth_);
    if (bin + 1 == bins_.size())
    {
      high = maximum_; // the last bin also holds what lies beyond it
    }
    high = std::max(low, high);
  }

  void DoseVolumeHistogram::CheckFinished() const
  {
    if (!finished_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
  }

  double DoseVolumeHistogram::GetVolume() const
  {
    CheckFinished();
    return volume_;
  }

  double DoseVolumeHistogram::GetMinimumDose() const
  {
    CheckFinished();
    return volume_ > 0 ? minimum_ : 0;
  }

  double DoseVolumeHistogram::GetMaximumDose() const
  {
    CheckFinished();
    return volume_ > 0 ? maximum_ : 0;
  }

  double DoseVolumeHistogram::GetMeanDose() const
  {
    CheckFinished();
    return volume_ > 0 ? doseVolume_ / volume_ : 0;
  }

  double DoseVolumeHistogram::GetVolumeAtLeast(double dose) const
  {
    CheckFinished();
    if (volume_ <= 0 || dose > maximum_)
    {
      return 0;
    }
    if (dose <= minimum_)
    {
      return volume_;
    }
    const size_t bin = GetBin(dose);
    double low = 0;
    double high = 0;
    GetBinExtent(low, high, bin);
    const double inside = high > low ? (dose - low) / (high - low) : 1.0;
    const double result =
        cumulative_[bin + 1] + bins_[bin] * (1.0 - std::max(0.0, std::min(1.0, inside)));
    return std::min(volume_, std::max(0.0, result));
  }

  double DoseVolumeHistogram::GetDoseCovering(double percent) const
  {
    CheckFinished();
    if (volume_ <= 0)
    {
      return 0;
    }
    const double target = volume_ * std::max(0.0, std::min(100.0, percent)) / 100.0;
    // The highest bin whose lower bound still has `target` at or above it.
    size_t bin = 0;
    while (bin + 1 < bins_.size() && cumulative_[bin + 1] >= target)
    {
      bin++;
    }
    double low = 0;
    double high = 0;
    GetBinExtent(low, high, bin);
    double dose = low;
    if (bins_[bin] > 0)
    {
      const double fraction = (cumulative_[bin] - target) / bins_[bin];
      dose += std::max(0.0, std::min(1.0, fraction)) * (high - low);
    }
    return std::max(minimum_, std::min(maximum_, dose));
  }
} // namespace VelkoraKrale
