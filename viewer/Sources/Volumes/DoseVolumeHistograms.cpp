// The histograms of a whole structure set and their CSV and JSON forms.
#include "Volumes/DoseVolumeHistograms.h"

#include "Volumes/DicomStructureSet.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VelkoraKrale
{
  const double DoseVolumeHistograms::COVERED_PERCENTS[4] = {99, 95, 5, 1};

  namespace
  {
    std::string FormatNumber(double value, int decimals)
    {
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
      return buffer;
    }

    // A CSV field: quoted when it holds a separator, a quote or a line break.
    std::string QuoteCsv(const std::string& text)
    {
      if (text.find_first_of(",\"\r\n") == std::string::npos)
      {
        return text;
      }
      std::string quoted = "\"";
      for (char c : text)
      {
        quoted += c;
        if (c == '"')
        {
          quoted += '"';
        }
      }
      return quoted + "\"";
    }

    size_t CountSteps(double largest, double step)
    {
      if (!(step > 0))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
      return static_cast<size_t>(std::ceil(largest / step - 1e-9)) + 1;
    }
  } // namespace

  namespace
  {
    // Whether the structure has a contour that encloses something and can be placed: the
    // slabs (StructureSlabs) will then not be empty.
    bool HasClosedContours(const DicomStructureSet& set, size_t index)
    {
      Vector normal;
      const bool estimated = set.GetEstimatedNormal(normal);
      for (const ContourPolygon& polygon : set.GetStructure(index).polygons)
      {
        if (polygon.GetPointCount() >= 3 && (polygon.HasSlice() || estimated))
        {
          return true;
        }
      }
      return false;
    }
  } // namespace

  DoseVolumeHistograms::DoseVolumeHistograms(const DicomStructureSet& set,
                                             std::shared_ptr<const DoseGrid> dose)
      : set_(set), dose_(std::move(dose)), binWidth_(0), current_(0)
  {
    if (!dose_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    binWidth_ = std::max(1e-3, static_cast<double>(dose_->GetMaximum())) / BINS;
    for (size_t i = 0; i < set.GetStructuresCount(); i++)
    {
      if (HasClosedContours(set, i))
      {
        Entry entry;
        entry.structureIndex = i;
        entry.name = set.GetStructureName(i);
        set.GetStructureColor(entry.red, entry.green, entry.blue, i);
        entries_.push_back(std::move(entry));
      }
    }
  }

  void DoseVolumeHistograms::Step()
  {
    if (IsDone())
    {
      return;
    }
    Entry& entry = entries_[current_];
    if (!entry.calculator)
    {
      // A step of its own: the slabs of a large structure take milliseconds.
      entry.calculator.reset(
          new StructureDvhCalculator(set_, entry.structureIndex, dose_, binWidth_));
    }
    else
    {
      entry.calculator->Step();
    }
    if (entry.calculator->IsDone())
    {
      current_++;
    }
  }

  double DoseVolumeHistograms::GetProgress() const
  {
    if (IsDone())
    {
      return 1;
    }
    double done = static_cast<double>(current_);
    const std::unique_ptr<StructureDvhCalculator>& calculator = entries_[current_].calculator;
    if (calculator && calculator->GetStepsCount() > 0)
    {
      done += static_cast<double>(calculator->GetStepsDone()) /
              static_cast<double>(calculator->GetStepsCount());
    }
    return done / static_cast<double>(entries_.size());
  }

  const DoseVolumeHistograms::Entry& DoseVolumeHistograms::GetEntry(size_t index) const
  {
    if (index >= entries_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return entries_[index];
  }

  size_t DoseVolumeHistograms::GetStructureIndex(size_t index) const
  {
    return GetEntry(index).structureIndex;
  }

  const std::string& DoseVolumeHistograms::GetName(size_t index) const
  {
    return GetEntry(index).name;
  }

  const DoseVolumeHistogram& DoseVolumeHistograms::GetHistogram(size_t index) const
  {
    const Entry& entry = GetEntry(index);
    if (!entry.calculator || !entry.calculator->IsDone())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return entry.calculator->GetHistogram();
  }

  double DoseVolumeHistograms::GetLargestDose() const
  {
    double largest = 0;
    for (size_t i = 0; i < entries_.size(); i++)
    {
      largest = std::max(largest, GetHistogram(i).GetMaximumDose());
    }
    return largest;
  }

  std::string DoseVolumeHistograms::FormatTableCsv() const
  {
    std::string csv = "Structure,Volume (cc),Dmin (Gy),Dmean (Gy),Dmax (Gy),D99 (Gy),D95 (Gy),"
                      "D5 (Gy),D1 (Gy)\r\n";
    for (size_t i = 0; i < entries_.size(); i++)
    {
      const DoseVolumeHistogram& histogram = GetHistogram(i);
      csv += QuoteCsv(GetName(i)) + "," + FormatNumber(histogram.GetVolume() / 1000.0, 3) + "," +
             FormatNumber(histogram.GetMinimumDose(), 3) + "," +
             FormatNumber(histogram.GetMeanDose(), 3) + "," +
             FormatNumber(histogram.GetMaximumDose(), 3);
      for (double percent : COVERED_PERCENTS)
      {
        csv += "," + FormatNumber(histogram.GetDoseCovering(percent), 3);
      }
      csv += "\r\n";
    }
    return csv;
  }

  std::string DoseVolumeHistograms::FormatCurvesCsv(double step) const
  {
    const size_t count = CountSteps(GetLargestDose(), step);
    std::string csv = "Dose (Gy)";
    for (size_t i = 0; i < entries_.size(); i++)
    {
      csv += "," + QuoteCsv(GetName(i) + " (%)");
    }
    csv += "\r\n";
    for (size_t k = 0; k < count; k++)
    {
      const double dose = static_cast<double>(k) * step;
      csv += FormatNumber(dose, 2);
      for (size_t i = 0; i < entries_.size(); i++)
      {
        const DoseVolumeHistogram& histogram = GetHistogram(i);
        const double volume = histogram.GetVolume();
        csv += "," +
               FormatNumber(volume > 0 ? 100.0 * histogram.GetVolumeAtLeast(dose) / volume : 0, 3);
      }
      csv += "\r\n";
    }
    return csv;
  }

  std::string DoseVolumeHistograms::FormatJson(double step) const
  {
    const size_t count = CountSteps(GetLargestDose(), step);
    Json::Value structures(Json::arrayValue);
    for (size_t i = 0; i < entries_.size(); i++)
    {
      const Entry& entry = entries_[i];
      const DoseVolumeHistogram& histogram = GetHistogram(i);
      Json::Value item(Json::objectValue);
      item["index"] = static_cast<Json::UInt64>(entry.structureIndex);
      item["name"] = entry.name;
      item["color"] = Json::Value(Json::arrayValue);
      item["color"].append(entry.red);
      item["color"].append(entry.green);
      item["color"].append(entry.blue);
      item["volume"] = histogram.GetVolume() / 1000.0;
      item["dmin"] = histogram.GetMinimumDose();
      item["dmean"] = histogram.GetMeanDose();
      item["dmax"] = histogram.GetMaximumDose();
      item["covering"] = Json::Value(Json::arrayValue);
      for (double percent : COVERED_PERCENTS)
      {
        item["covering"].append(histogram.GetDoseCovering(percent));
      }
      Json::Value curve(Json::arrayValue);
      const double volume = histogram.GetVolume();
      for (size_t k = 0; k < count; k++)
      {
        const double dose = static_cast<double>(k) * step;
        curve.append(volume > 0 ? 100.0 * histogram.GetVolumeAtLeast(dose) / volume : 0);
      }
      item["curve"] = curve;
      structures.append(item);
    }
    Json::Value result(Json::objectValue);
    result["step"] = step;
    result["structures"] = structures;
    std::string text;
    Velkora::Toolbox::WriteFastJson(text, result);
    return text;
  }
} // namespace VelkoraKrale
