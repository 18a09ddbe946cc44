// The dose-volume histogram of one structure: how much of its volume receives each dose, in
// fine bins of dose, with its exact minimum, maximum and mean.
#pragma once

#include <cstddef>
#include <vector>

namespace VelkoraKrale
{
  class DoseVolumeHistogram
  {
  private:
    double binWidth_;
    std::vector<double> bins_;       // mm3 whose dose falls into each bin
    std::vector<double> steps_;      // per bin, the change of the density of the spread volumes
    std::vector<double> cumulative_; // mm3 at or above the lower bound of each bin
    bool finished_;
    double volume_;
    double doseVolume_; // the integral of the dose over the volume, Gy mm3
    double minimum_;
    double maximum_;

    void CheckFinished() const;

    size_t GetBin(double dose) const;

    void GetBinExtent(double& low, double& high, size_t bin) const;

  public:
    // Bins of `binWidth` Gy (> 0, else ErrorCode_ParameterOutOfRange) from 0 up to
    // `maximumDose`; doses below 0 count in the first bin, above the maximum in the last.
    DoseVolumeHistogram(double maximumDose, double binWidth);

    double GetBinWidth() const { return binWidth_; }

    // `volume` mm3 whose dose spreads evenly between `low` and `high` Gy (a single dose when
    // they are equal). ErrorCode_BadSequenceOfCalls once finished.
    void AddUniform(double low, double high, double volume);

    // Ends the accumulation; the queries below then answer (ErrorCode_BadSequenceOfCalls
    // before).
    void Finish();

    bool IsFinished() const { return finished_; }

    // mm3.
    double GetVolume() const;

    // Gy; 0 for an empty histogram.
    double GetMinimumDose() const;

    double GetMaximumDose() const;

    double GetMeanDose() const;

    // The volume (mm3) that receives at least `dose` Gy.
    double GetVolumeAtLeast(double dose) const;

    // Dx: the dose (Gy) that at least `percent` % of the volume receives, between the minimum
    // and the maximum dose.
    double GetDoseCovering(double percent) const;
  };
} // namespace VelkoraKrale
