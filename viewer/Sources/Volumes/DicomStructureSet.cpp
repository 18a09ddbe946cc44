// Parsing of an RT structure set, placement of its contours, and their cuts by a plane.
#include "DicomStructureSet.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/UnionOfRectangles.h"
#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Serialization/SerializationToolbox.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkoraKrale
{
  namespace
  {
    using Velkora::DicomPath;
    using Velkora::DicomTag;

    const DicomTag STRUCTURE_SET_ROI_SEQUENCE(0x3006, 0x0020);
    const DicomTag ROI_NUMBER(0x3006, 0x0022);
    const DicomTag ROI_NAME(0x3006, 0x0026);
    const DicomTag ROI_DISPLAY_COLOR(0x3006, 0x002a);
    const DicomTag ROI_CONTOUR_SEQUENCE(0x3006, 0x0039);
    const DicomTag CONTOUR_IMAGE_SEQUENCE(0x3006, 0x0016);
    const DicomTag CONTOUR_SEQUENCE(0x3006, 0x0040);
    const DicomTag CONTOUR_GEOMETRIC_TYPE(0x3006, 0x0042);
    const DicomTag NUMBER_OF_CONTOUR_POINTS(0x3006, 0x0046);
    const DicomTag RT_ROI_OBSERVATIONS_SEQUENCE(0x3006, 0x0080);
    const DicomTag REFERENCED_ROI_NUMBER(0x3006, 0x0084);
    const DicomTag RT_ROI_INTERPRETED_TYPE(0x3006, 0x00a4);

    const size_t HistogramBins = 9;
    const double Pi = 3.14159265358979323846;

    // A backslash-separated list of numbers, as many as the separators allow; every piece must
    // read. The failure is logged with the text and the 0-based index of the piece.
    bool ParseNumbers(std::vector<double>& target, const std::string& text)
    {
      target.clear();
      target.reserve(std::count(text.begin(), text.end(), '\\') + 1);
      const char* position = text.data();
      const char* const end = text.data() + text.size();
      for (;;)
      {
        const char* separator = static_cast<const char*>(
            std::memchr(position, '\\', static_cast<size_t>(end - position)));
        const char* pieceEnd = (separator == nullptr ? end : separator);
        const char* first = position;
        const char* last = pieceEnd;
        while (first != last &&
               (*first == ' ' || *first == '\t' || *first == '\r' || *first == '\n'))
        {
          first++;
        }
        while (last != first && (*(last - 1) == ' ' || *(last - 1) == '\t' || *(last - 1) == '\r' ||
                                 *(last - 1) == '\n'))
        {
          last--;
        }
        double value = 0;
        if (!Velkora::Toolbox::ParseDouble(value, first, last))
        {
          LOG(ERROR) << "Parsing error for vector \"" << text
                     << "\". Current position (0-based) = " << target.size();
          target.clear();
          return false;
        }
        target.push_back(value);
        if (separator == nullptr)
        {
          return true;
        }
        position = separator + 1;
      }
    }

    // The items of `sequence` by the text of their ROI number `numberTag`, spaces stripped.
    void IndexByNumber(std::map<std::string, size_t>& target, const IDicomDataset& tags,
                       const DicomTag& sequence, size_t count, const DicomTag& numberTag)
    {
      for (size_t i = 0; i < count; i++)
      {
        std::string number;
        if (tags.GetStringValue(number, DicomPath(sequence, i, numberTag)))
        {
          target.emplace(Velkora::Toolbox::StripSpaces(number), i);
        }
      }
    }

    bool FindItem(size_t& item, const std::map<std::string, size_t>& items,
                  const std::string& number)
    {
      const auto found = items.find(number);
      if (found == items.end())
      {
        return false;
      }
      item = found->second;
      return true;
    }

    uint8_t ToColorComponent(double value)
    {
      if (value < 0)
      {
        return 0;
      }
      if (value >= 255)
      {
        return 255;
      }
      return static_cast<uint8_t>(value);
    }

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

    // The bounds of the rectangles, along X or along Y, each replaced by the lowest of the run of
    // sorted bounds it belongs to, a run going on while each bound lies within the geometry's
    // tolerance of the run's first one.
    void MergeNearlyEqualBounds(std::vector<BoundingBox2D>& rectangles, bool alongX)
    {
      std::vector<double> bounds;
      bounds.reserve(2 * rectangles.size());
      for (const BoundingBox2D& rectangle : rectangles)
      {
        bounds.push_back(alongX ? rectangle.GetX1() : rectangle.GetY1());
        bounds.push_back(alongX ? rectangle.GetX2() : rectangle.GetY2());
      }
      std::sort(bounds.begin(), bounds.end());
      std::vector<double> merged(bounds.size());
      for (size_t i = 0; i < bounds.size(); i++)
      {
        merged[i] =
            (i > 0 && VectorMath::IsNear(bounds[i], merged[i - 1])) ? merged[i - 1] : bounds[i];
      }
      auto mergedBound = [&bounds, &merged](double value)
      {
        return merged[static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), value) -
                                          bounds.begin())];
      };
      for (BoundingBox2D& rectangle : rectangles)
      {
        rectangle = alongX ? BoundingBox2D(mergedBound(rectangle.GetX1()), rectangle.GetY1(),
                                           mergedBound(rectangle.GetX2()), rectangle.GetY2())
                           : BoundingBox2D(rectangle.GetX1(), mergedBound(rectangle.GetY1()),
                                           rectangle.GetX2(), mergedBound(rectangle.GetY2()));
      }
    }

    // The rectangles of two neighbouring slices are computed apart, each from its own contours'
    // depth and half its thickness, so the bound they share comes out of the arithmetic up to a
    // rounding error (-64.4 + 1.5 and -61.4 - 1.5 differ in their last bit). The union of
    // rectangles compares bounds exactly: such an error leaves a sliver between the two slabs,
    // which its outline draws as a line across the whole structure. Bounds that lie within the
    // geometry's tolerance of each other are made one.
    void MergeNearlyEqualBounds(std::vector<BoundingBox2D>& rectangles)
    {
      MergeNearlyEqualBounds(rectangles, true);
      MergeNearlyEqualBounds(rectangles, false);
    }
  } // namespace

  DicomStructureSet::DicomStructureSet(const IDicomDataset& tags)
      : hasEstimatedNormal_(false), estimatedNormal_(0, 0, 0), estimatedSliceThickness_(1.0)
  {
    Parse(tags);
    EstimateGeometry();
  }

  void DicomStructureSet::Parse(const IDicomDataset& tags)
  {
    size_t observations = 0;
    size_t contours = 0;
    size_t rois = 0;
    if (!tags.GetSequenceSize(observations, DicomPath(RT_ROI_OBSERVATIONS_SEQUENCE)) ||
        !tags.GetSequenceSize(contours, DicomPath(ROI_CONTOUR_SEQUENCE)) ||
        !tags.GetSequenceSize(rois, DicomPath(STRUCTURE_SET_ROI_SEQUENCE)))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }

    // The three sequences are matched by position, not by ROI number, when they are of one
    // length. An ROI without contours (a point of interest) may be left out of the ROI
    // Contour Sequence: then only the ROI numbers can tell which name and interpretation go
    // with which contours.
    const bool byPosition = (observations == contours && contours == rois);
    size_t unreferencedContours = 0;
    std::map<std::string, size_t> roiItems;
    std::map<std::string, size_t> observationItems;
    if (!byPosition)
    {
      IndexByNumber(roiItems, tags, STRUCTURE_SET_ROI_SEQUENCE, rois, ROI_NUMBER);
      IndexByNumber(observationItems, tags, RT_ROI_OBSERVATIONS_SEQUENCE, observations,
                    REFERENCED_ROI_NUMBER);
    }

    structures_.resize(contours);
    structureNamesIndex_.clear();
    for (size_t j = 0; j < contours; j++)
    {
      RoiStructure& structure = structures_[j];
      size_t roiItem = j;
      size_t observationItem = j;
      bool hasRoiItem = true;
      bool hasObservationItem = true;
      if (!byPosition)
      {
        std::string number;
        if (!tags.GetStringValue(number, DicomPath(ROI_CONTOUR_SEQUENCE, j, REFERENCED_ROI_NUMBER)))
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                          "An ROI contour without its referenced ROI number",
                                          false);
        }
        number = Velkora::Toolbox::StripSpaces(number);
        hasRoiItem = FindItem(roiItem, roiItems, number);
        hasObservationItem = FindItem(observationItem, observationItems, number);
      }

      if (!hasObservationItem ||
          !tags.GetStringValue(
              structure.interpretation,
              DicomPath(RT_ROI_OBSERVATIONS_SEQUENCE, observationItem, RT_ROI_INTERPRETED_TYPE)))
      {
        structure.interpretation = "No interpretation";
      }
      if (!hasRoiItem || !tags.GetStringValue(structure.name, DicomPath(STRUCTURE_SET_ROI_SEQUENCE,
                                                                        roiItem, ROI_NAME)))
      {
        structure.name = "No name";
      }
      if (!structureNamesIndex_.emplace(structure.name, j).second)
      {
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_BadFileFormat,
            "RT-STRUCT with twice the same name for a structure: " + structure.name, false);
      }

      ParseStructure(structure, unreferencedContours, tags, j);

      LOG(INFO) << "New RT structure: \"" << structure.name << "\" with interpretation \""
                << structure.interpretation << "\" containing " << structure.polygons.size()
                << " slices (color: " << static_cast<int>(structure.red) << ","
                << static_cast<int>(structure.green) << "," << static_cast<int>(structure.blue)
                << ")";
    }
    if (unreferencedContours > 0)
    {
      LOG(WARNING) << unreferencedContours << " contours of this RT-STRUCT have no "
                   << "ContourImageSequence (3006,0016): they are placed by their own points";
    }
  }

  void DicomStructureSet::ParseStructure(RoiStructure& structure, size_t& unreferencedContours,
                                         const IDicomDataset& tags, size_t j)
  {
    std::string text;
    std::vector<double> color;
    if (tags.GetStringValue(text, DicomPath(ROI_CONTOUR_SEQUENCE, j, ROI_DISPLAY_COLOR)) &&
        ParseNumbers(color, text) && color.size() == 3)
    {
      structure.red = ToColorComponent(color[0]);
      structure.green = ToColorComponent(color[1]);
      structure.blue = ToColorComponent(color[2]);
    }
    else
    {
      structure.red = 255;
      structure.green = 0;
      structure.blue = 0;
    }

    size_t count = 0;
    if (!tags.GetSequenceSize(count, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE)))
    {
      count = 0; // an ROI without contours
    }
    std::vector<double> coordinates;
    for (size_t i = 0; i < count; i++)
    {
      uint32_t points = 0;
      if (!tags.GetStringValue(text, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i,
                                               NUMBER_OF_CONTOUR_POINTS)) ||
          !Velkora::SerializationToolbox::ParseUnsignedInteger32(
              points, Velkora::Toolbox::StripSpaces(text)))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }

      std::string type;
      tags.GetStringValue(
          type, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i, CONTOUR_GEOMETRIC_TYPE));
      type = Velkora::Toolbox::StripSpaces(type);
      if (type != "CLOSED_PLANAR")
      {
        LOG(WARNING) << "Ignoring contour with geometry type: " << type;
        continue;
      }

      // Several planning systems leave the Contour Image Sequence out: such a contour has no
      // CT slice of its own and is placed by its points, along the estimated normal.
      size_t images = 0;
      const bool hasImages =
          tags.GetSequenceSize(images, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i,
                                                 CONTOUR_IMAGE_SEQUENCE)) &&
          images != 0;
      if (hasImages && images != 1)
      {
        LOG(ERROR) << "The ContourImageSequence sequence (tag 3006,0016) must be present and "
                      "contain one entry.";
        throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
      }

      std::string uid;
      if (!hasImages)
      {
        unreferencedContours++;
      }
      else
      {
        tags.GetStringValue(uid, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i,
                                           CONTOUR_IMAGE_SEQUENCE, 0,
                                           Velkora::DICOM_TAG_REFERENCED_SOP_INSTANCE_UID));
        uid = Velkora::Toolbox::StripSpaces(uid);
        if (uid.empty())
        {
          LOG(ERROR) << "WARNING. The following Dicom tag (Referenced SOP Instance UID) contains "
                        "an empty value : // (3006,0039)["
                     << j << "] / (0x3006, 0x0040)[0] / (0x3006, 0x0016)[0] / (0x0008, 0x1155)";
        }
      }

      coordinates.clear();
      if (tags.GetStringValue(text, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i,
                                              Velkora::DICOM_TAG_CONTOUR_DATA)) &&
          !Velkora::Toolbox::StripSpaces(text).empty() && !ParseNumbers(coordinates, text))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
      if (coordinates.size() != 3 * static_cast<size_t>(points))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }

      ContourPolygon polygon(uid);
      polygon.SetPoints(coordinates);
      structure.polygons.push_back(polygon);
    }
  }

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

  const RoiStructure& DicomStructureSet::GetStructure(size_t index) const
  {
    if (index >= structures_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return structures_[index];
  }

  const std::string& DicomStructureSet::GetStructureName(size_t index) const
  {
    return GetStructure(index).name;
  }

  const std::string& DicomStructureSet::GetStructureInterpretation(size_t index) const
  {
    return GetStructure(index).interpretation;
  }

  void DicomStructureSet::GetStructureColor(uint8_t& red, uint8_t& green, uint8_t& blue,
                                            size_t index) const
  {
    const RoiStructure& structure = GetStructure(index);
    red = structure.red;
    green = structure.green;
    blue = structure.blue;
  }

  void DicomStructureSet::ListReferencedInstances(std::set<std::string>& instances) const
  {
    for (const RoiStructure& structure : structures_)
    {
      for (const ContourPolygon& polygon : structure.polygons)
      {
        instances.insert(polygon.GetSopInstanceUid());
      }
    }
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
    if (referencedSlices_.empty())
    {
      return Vector(0, 0, 1);
    }
    return referencedSlices_.begin()->second.plane.GetNormal();
  }

  bool DicomStructureSet::GetEstimatedNormal(Vector& normal) const
  {
    normal = estimatedNormal_;
    return hasEstimatedNormal_;
  }

  bool DicomStructureSet::CutStructure(std::list<Chain>& chains, size_t structureIndex,
                                       const PlaneGeometry& cuttingPlane) const
  {
    const RoiStructure& structure = GetStructure(structureIndex);
    chains.clear();

    // Scene coordinates are those of the plane anchored at the world origin.
    const PlaneGeometry plane = PlaneGeometry::AnchorAtWorldOrigin(cuttingPlane);
    const Vector normal = GetNormal();
    bool isOpposite = false;
    if (SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetNormal()))
    {
      for (const ContourPolygon& polygon : structure.polygons)
      {
        if (polygon.IsOnPlane(plane, estimatedNormal_, estimatedSliceThickness_))
        {
          Chain chain;
          chain.reserve(polygon.GetPointCount() + 1);
          for (size_t i = 0; i < polygon.GetPointCount(); i++)
          {
            double x = 0;
            double y = 0;
            plane.ProjectToPlane(x, y, polygon.GetPoint(i));
            chain.push_back(ScenePoint(x, y));
          }
          chain.push_back(chain.front());
          chains.push_back(chain);
        }
      }
      return true;
    }

    if (SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetAxisX()) ||
        SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetAxisY()))
    {
      std::vector<BoundingBox2D> rectangles;
      for (const ContourPolygon& polygon : structure.polygons)
      {
        polygon.ComputeRectangles(rectangles, plane, estimatedNormal_, estimatedSliceThickness_);
      }
      MergeNearlyEqualBounds(rectangles);
      UnionOfRectangles::Apply(chains, rectangles);
      return true;
    }

    return false;
  }

  void DicomStructureSet::CutStructure(PolylineSceneLayer& layer, size_t structureIndex,
                                       const PlaneGeometry& cuttingPlane, uint8_t red,
                                       uint8_t green, uint8_t blue) const
  {
    std::list<Chain> chains;
    CutStructure(chains, structureIndex, cuttingPlane);
    for (const Chain& chain : chains)
    {
      layer.AppendChain(chain, false, red, green, blue);
    }
  }
} // namespace VelkoraKrale
