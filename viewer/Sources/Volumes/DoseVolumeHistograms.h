// The dose-volume histograms of every structure of a structure set that has closed planar
// contours, computed a step at a time, with their table and curves for the page.
#pragma once

#include "Volumes/StructureDvhCalculator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class DicomStructureSet;

  class DoseVolumeHistograms
  {
  private:
    struct Entry
    {
      size_t structureIndex;
      std::string name;
      uint8_t red;
      uint8_t green;
      uint8_t blue;
      std::unique_ptr<StructureDvhCalculator> calculator;
    };

    const DicomStructureSet& set_;
    std::shared_ptr<const DoseGrid> dose_;
    double binWidth_;
    std::vector<Entry> entries_;
    size_t current_; // the structure being computed; its calculator is built by its first step

    const Entry& GetEntry(size_t index) const;

    double GetLargestDose() const;

  public:
    // The doses of the table, in its column order: D99, D95, D5, D1.
    static const double COVERED_PERCENTS[4];

    // The histograms' bins, as a part of the dose grid's maximum.
    static const unsigned int BINS = 20000;

    // `set` must outlive the object. The structures with closed planar contours are known at
    // once; their computation waits for the steps.
    DoseVolumeHistograms(const DicomStructureSet& set, std::shared_ptr<const DoseGrid> dose);

    bool IsDone() const { return current_ == entries_.size(); }

    // The next step: the set-up of the next structure (its slabs and sampling), or one step of
    // the current one (StructureDvhCalculator::Step); nothing once done.
    void Step();

    // Whether the next step sets a structure up, the longest kind of step (milliseconds for a
    // body outline): a caller sharing its time with other work starts it first.
    bool IsNextStepASetUp() const { return !IsDone() && !entries_[current_].calculator; }

    // From 0 to 1: the structures done, and the part done of the current one.
    double GetProgress() const;

    // The structures with closed planar contours, in the set's order.
    size_t GetCount() const { return entries_.size(); }

    // Below GetCount(), else ErrorCode_ParameterOutOfRange.
    size_t GetStructureIndex(size_t index) const;

    const std::string& GetName(size_t index) const;

    // Finished once IsDone().
    const DoseVolumeHistogram& GetHistogram(size_t index) const;

    // The table: a header, then per structure its name, volume (cc), Dmin, Dmean, Dmax, D99,
    // D95, D5 and D1 (Gy). ErrorCode_BadSequenceOfCalls before IsDone().
    std::string FormatTableCsv() const;

    // The cumulative curves: a column of doses from 0 Gy by `step` Gy (> 0) up to the largest
    // maximum dose, then per structure the percentage of its volume receiving at least that.
    std::string FormatCurvesCsv(double step) const;

    // For the page: per structure its index in the set, name, colour, the table's values and
    // its curve by `step` Gy, as JSON.
    std::string FormatJson(double step) const;
  };
} // namespace VelkoraKrale
