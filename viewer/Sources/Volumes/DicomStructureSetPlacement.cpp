// Placement of a structure set's contours: the CT slices they were drawn on, and the normal and
// slice thickness estimated from the contours themselves for those whose slice is unknown.
#include "Volumes/DicomStructureSet.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Serialization/SerializationToolbox.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    const size_t HistogramBins = 9;
    const double Pi = 3.14159265358979323846;

    // The median of values (sorted here); the mean of the two middle ones for an even count.
    double ComputeMedian(std::vector<double>& values)
    {
      std::sort(values.begin(), values.end());
      const size_t middle = values.size() / 2;
      return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    // The bin of `value` in [low, high] split in HistogramBins, the upper bound in the last.
    size_t GetBin(double value, double low, double high)
    {
      if (!(value >= low && value <= high))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
      const size_t bin = static_cast<size_t>(
          std::floor((value - low) / (high - low) * static_cast<double>(HistogramBins)));
      return std::min(bin, HistogramBins - 1);
    }

    // The unit normal of a planar contour, from the first three consecutive points that are
    // not collinear; false for a contour without such points or whose points do not all lie
    // at one depth along that normal.
    bool ComputePolygonNormal(Vector& normal, const ContourPolygon& polygon)
    {
      const size_t count = polygon.GetPointCount();
      for (size_t k = 0; k + 2 < count; k++)
      {
        const Vector p = polygon.GetPoint(k);
        Vector cross;
        VectorMath::CrossProduct(cross, polygon.GetPoint(k + 1) - p, polygon.GetPoint(k + 2) - p);
        const double norm = VectorMath::Norm(cross);
        // Collinear points give no direction; dividing by a zero norm would give NaN.
        if (VectorMath::IsCloseToZero(norm))
        {
          continue;
        }
        normal = cross / norm;

        const double depth = VectorMath::DotProduct(normal, polygon.GetPoint(0));
        for (size_t i = 1; i < count; i++)
        {
          if (!VectorMath::IsNear(VectorMath::DotProduct(normal, polygon.GetPoint(i)), depth))
          {
            return false;
          }
        }
        return true;
      }
      return false;
    }
  } // namespace

  void DicomStructureSet::EstimateGeometry()
  {
    // The directions of the planar contours, voted into bins of polar angle and azimuth.
    std::vector<std::vector<double>> thetas(HistogramBins * HistogramBins);
    std::vector<std::vector<double>> phis(HistogramBins * HistogramBins);
    for (const RoiStructure& structure : structures_)
    {
      for (const ContourPolygon& polygon : structure.polygons)
      {
        Vector normal;
        if (!ComputePolygonNormal(normal, polygon))
        {
          continue;
        }
        if (normal[2] < 0)
        {
          normal = -normal;
        }
        // Clamped, as rounding may take a unit vector's component past 1.
        const double theta = std::acos(std::max(-1.0, std::min(1.0, normal[2])));
        const double phi = std::atan2(normal[1], normal[0]);
        const size_t bin = GetBin(theta, 0, Pi) + HistogramBins * GetBin(phi, -Pi, Pi);
        thetas[bin].push_back(theta);
        phis[bin].push_back(phi);
      }
    }

    size_t best = 0;
    for (size_t bin = 1; bin < thetas.size(); bin++)
    {
      if (thetas[bin].size() > thetas[best].size())
      {
        best = bin;
      }
    }
    if (thetas[best].empty())
    {
      return; // no planar contour: no estimate
    }

    const double theta = ComputeMedian(thetas[best]);
    const double phi = ComputeMedian(phis[best]);
    estimatedNormal_ =
        Vector(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    hasEstimatedNormal_ = true;

    std::vector<double> depths;
    for (const RoiStructure& structure : structures_)
    {
      for (const ContourPolygon& polygon : structure.polygons)
      {
        if (polygon.GetPointCount() > 0)
        {
          depths.push_back(VectorMath::DotProduct(estimatedNormal_, polygon.GetPoint(0)));
        }
      }
    }
    std::sort(depths.begin(), depths.end());
    std::vector<double> steps;
    for (size_t i = 1; i < depths.size(); i++)
    {
      if (!VectorMath::IsNear(depths[i], depths[i - 1]))
      {
        steps.push_back(depths[i] - depths[i - 1]);
      }
    }
    estimatedSliceThickness_ = steps.empty() ? 1.0 : ComputeMedian(steps);
  }

  void DicomStructureSet::AttachPolygons(const std::string& sopInstanceUid,
                                         const ReferencedSlice& slice)
  {
    // Only the contours of this instance can find their slice now: the others have looked
    // for theirs among the slices known before.
    for (RoiStructure& structure : structures_)
    {
      for (ContourPolygon& polygon : structure.polygons)
      {
        if (!polygon.HasSlice() && polygon.GetSopInstanceUid() == sopInstanceUid)
        {
          polygon.SetSlice(slice.plane, slice.thickness);
        }
      }
    }
  }

  void DicomStructureSet::AddReferencedSlice(const std::string& sopInstanceUid,
                                             const std::string& seriesInstanceUid,
                                             const PlaneGeometry& plane, double thickness)
  {
    if (referencedSlices_.find(sopInstanceUid) != referencedSlices_.end())
    {
      LOG(ERROR) << "DicomStructureSet::AddReferencedSlice(): (referencedSlices_.find("
                    "sopInstanceUid) != referencedSlices_.end()). sopInstanceUid = "
                 << sopInstanceUid;
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    if (!(thickness >= 0))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    if (!referencedSlices_.empty())
    {
      const ReferencedSlice& first = referencedSlices_.begin()->second;
      if (first.seriesInstanceUid != seriesInstanceUid)
      {
        LOG(ERROR) << "This RT-STRUCT refers to several different series";
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
      if (!SpatialToolbox::IsParallel(first.plane.GetNormal(), plane.GetNormal()))
      {
        LOG(ERROR) << "The slices in this RT-STRUCT are not parallel";
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
    }

    const ReferencedSlice& slice =
        referencedSlices_
            .emplace(sopInstanceUid, ReferencedSlice{seriesInstanceUid, plane, thickness})
            .first->second;
    AttachPolygons(sopInstanceUid, slice);
  }

  void DicomStructureSet::AddReferencedSlice(const Velkora::DicomMap& tags)
  {
    std::string sopInstanceUid;
    std::string seriesInstanceUid;
    if (!tags.LookupString(sopInstanceUid, Velkora::DICOM_TAG_SOP_INSTANCE_UID, false) ||
        !tags.LookupString(seriesInstanceUid, Velkora::DICOM_TAG_SERIES_INSTANCE_UID, false))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }

    Vector thicknesses;
    const double thickness =
        (VectorMath::ParseVector(thicknesses, tags, Velkora::DICOM_TAG_SLICE_THICKNESS) &&
         thicknesses.GetSize() > 0)
            ? thicknesses[0]
            : 1.0;
    AddReferencedSlice(sopInstanceUid, seriesInstanceUid, PlaneGeometry(tags), thickness);
  }

  void DicomStructureSet::CheckReferencedSlices()
  {
    for (RoiStructure& structure : structures_)
    {
      for (ContourPolygon& polygon : structure.polygons)
      {
        if (polygon.HasSlice())
        {
          continue;
        }
        const auto slice = referencedSlices_.find(polygon.GetSopInstanceUid());
        if (slice != referencedSlices_.end())
        {
          polygon.SetSlice(slice->second.plane, slice->second.thickness);
        }
        else if (polygon.GetSopInstanceUid().empty())
        {
          LOG(ERROR) << "DicomStructureSet::CheckReferencedSlices(): "
                     << " missing information about referenced instance "
                     << "(sopInstanceUid is empty!)";
        }
        else
        {
          LOG(ERROR) << "DicomStructureSet::CheckReferencedSlices(): "
                     << " missing information about referenced instance "
                     << "(sopInstanceUid = " << polygon.GetSopInstanceUid() << ")";
        }
      }
    }
  }

  Vector DicomStructureSet::GetNormal() const
  {
    if (!referencedSlices_.empty())
    {
      return referencedSlices_.begin()->second.plane.GetNormal();
    }
    // Contours that reference no slice lie on the planes their own points span.
    return hasEstimatedNormal_ ? estimatedNormal_ : Vector(0, 0, 1);
  }

  bool DicomStructureSet::GetEstimatedNormal(Vector& normal) const
  {
    normal = estimatedNormal_;
    return hasEstimatedNormal_;
  }
} // namespace VelkoraKrale
