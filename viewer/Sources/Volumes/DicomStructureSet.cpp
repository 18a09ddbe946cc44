// Parsing of an RT structure set into its structures and their contours.
#include "Volumes/DicomStructureSet.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Serialization/SerializationToolbox.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstring>

namespace VelkoraKrale
{
  namespace
  {
    using Velkora::DicomPath;
    using Velkora::DicomTag;

    // Three sequences describe one ROI: STRUCTURE_SET_ROI_SEQUENCE gives its number and name,
    // RT_ROI_OBSERVATIONS_SEQUENCE its interpretation, and ROI_CONTOUR_SEQUENCE its colour and
    // contours. The last two point to the first through REFERENCED_ROI_NUMBER.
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

    // A backslash-separated list of numbers, as many as the separators allow; every piece must
    // read. The failure is logged with the text and the 0-based index of the piece.
    bool ParseNumbers(std::vector<double>& target, const std::string& text)
    {
      target.clear();
      // One value more than there are separators, so the vector does not grow while it is filled.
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
        // Trims the blanks around the piece. Both loops stop when the two ends meet, so a piece
        // made of blanks only becomes empty instead of running into its neighbours.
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
          // The size of the target is the index of the failing piece, since one value was stored
          // per piece read so far; the message must therefore come before the clearing.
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
          // The first item wins when a number occurs twice, as emplace leaves an existing key
          // alone. Numbers are compared as text, so "1" and "01" are different keys.
          target.emplace(Velkora::Toolbox::StripSpaces(number), i);
        }
      }
    }

    // On failure `item` keeps its previous value, so the caller must look at the result before
    // using it.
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

    // The bounds are tested before the cast, because converting a double outside the range of the
    // target type is undefined in C++. Fractions are cut off: 127.9 gives 127.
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
  } // namespace

  // The estimate needs the contours, so it follows the parsing. Until it succeeds the normal is
  // zero, which places no contour on any plane. The CT slices come later, through
  // AddReferencedSlice.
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
    // All three sequences must be present, whatever their lengths; a missing one makes the file
    // unusable.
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
    // Counted over all structures, to give a single warning at the end instead of one per contour.
    size_t unreferencedContours = 0;
    std::map<std::string, size_t> roiItems;
    std::map<std::string, size_t> observationItems;
    if (!byPosition)
    {
      IndexByNumber(roiItems, tags, STRUCTURE_SET_ROI_SEQUENCE, rois, ROI_NUMBER);
      IndexByNumber(observationItems, tags, RT_ROI_OBSERVATIONS_SEQUENCE, observations,
                    REFERENCED_ROI_NUMBER);
    }

    // The structures follow the items of the ROI Contour Sequence: index j is the same in both,
    // whichever way the names are matched.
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
        // Matching by number: with 3 ROIs but 2 contour items, the second contour item may refer
        // to number "3" and then takes the name of the third ROI, not of the second.
        std::string number;
        if (!tags.GetStringValue(number, DicomPath(ROI_CONTOUR_SEQUENCE, j, REFERENCED_ROI_NUMBER)))
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                          "An ROI contour without its referenced ROI number",
                                          false);
        }
        number = Velkora::Toolbox::StripSpaces(number);
        // A number found in neither index is no error: the structure then gets the placeholder
        // texts below.
        hasRoiItem = FindItem(roiItem, roiItems, number);
        hasObservationItem = FindItem(observationItem, observationItems, number);
      }

      // The flag is tested first, since after a failed search observationItem still holds j, which
      // would fetch the interpretation of an unrelated ROI.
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
      // Names are the keys of the index, so they must be unique in the file. The placeholder for a
      // missing name counts like any other name.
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
    // The colour is taken only if it reads as exactly three numbers; anything else, a missing tag
    // included, gives pure red.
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
      // The number of points is required before the geometric type is looked at, so even a contour
      // that would be ignored makes the file fail without it.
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
      // Only closed planar contours are kept. The others are skipped with a warning, and so is a
      // contour without a type, while the rest of the structure is still read.
      if (type != "CLOSED_PLANAR")
      {
        LOG(WARNING) << "Ignoring contour with geometry type: " << type;
        continue;
      }

      // Several planning systems leave the Contour Image Sequence out: such a contour has no
      // CT slice of its own and is placed by its points, along the estimated normal.
      size_t images = 0;
      // An empty sequence is treated like a missing one, and more than one image is refused below:
      // a polygon holds a single reference.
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
        // The contour is kept despite the empty reference; it is only reported, and it is not
        // counted among the contours without an image sequence.
        if (uid.empty())
        {
          LOG(ERROR) << "WARNING. The following Dicom tag (Referenced SOP Instance UID) contains "
                        "an empty value : // (3006,0039)["
                     << j << "] / (0x3006, 0x0040)[0] / (0x3006, 0x0016)[0] / (0x0008, 0x1155)";
        }
      }

      // The vector is reused from one contour to the next. Without this clearing, a contour
      // without data would inherit the points of the previous one and could pass the count check
      // below.
      coordinates.clear();
      if (tags.GetStringValue(text, DicomPath(ROI_CONTOUR_SEQUENCE, j, CONTOUR_SEQUENCE, i,
                                              Velkora::DICOM_TAG_CONTOUR_DATA)) &&
          !Velkora::Toolbox::StripSpaces(text).empty() && !ParseNumbers(coordinates, text))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
      // The declared count must agree with the data: 4 points need 12 numbers. A contour without
      // data passes only if it declares 0 points. This also ensures the multiple of 3 that
      // SetPoints demands.
      if (coordinates.size() != 3 * static_cast<size_t>(points))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }

      ContourPolygon polygon(uid);
      polygon.SetPoints(coordinates);
      structure.polygons.push_back(polygon);
    }
  }

  // The bounds check for the other accessors and for CutStructure, which all reach a structure
  // through this method.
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
        // The set removes the duplicates from contours sharing a slice. A contour without a
        // reference adds the empty string, which the caller must expect.
        instances.insert(polygon.GetSopInstanceUid());
      }
    }
  }
} // namespace VelkoraKrale
