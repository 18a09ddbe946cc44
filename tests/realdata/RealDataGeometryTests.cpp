// The CT series of every real RT study as the series loader receives them: the tag documents
// that the development server writes, read into tag maps, sort into one regular volume
// geometry that agrees with what DCMTK reads from the files.
#include "dicom/TagJsonWriter.h"

#include "Geometry/SlicesSorter.h"
#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"
#include "Geometry/VolumeImageGeometry.h"
#include "Loaders/FullVelkoraDataset.h"
#include "Volumes/DicomStructureSet.h"

#include "DicomFormat/DicomMap.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"
#include "Toolbox/Toolbox.h"

#include <boost/filesystem.hpp>
#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace VelkoraKrale;

namespace
{
  // What DCMTK reads of one CT slice; the payload that travels through the sorter with it.
  class Slice : public Velkora::IDynamicObject
  {
  public:
    // Identifies the slice in failure messages, and is what the sorted order is compared by.
    std::string file;
    double position[3] = {0, 0, 0};
    double orientation[6] = {0, 0, 0, 0, 0, 0};
    double pixelSpacing[2] = {0, 0}; // row spacing first, as stored
    unsigned columns = 0;
    unsigned rows = 0;
    // Parsed back from JSON text, not taken straight from the writer, so it holds just what
    // survives the trip.
    Json::Value tags; // the server's full tag document
  };

  // The environment variable wins over the compiled-in folder of the same name, so another set of
  // studies can be used without a rebuild.
  fs::path GetTestDataFolder()
  {
    const char* overridden = std::getenv("KRALE_TESTDATA_RT");
    return overridden != nullptr ? fs::path(overridden) : fs::path(KRALE_TESTDATA_RT);
  }

  // Returns the subfolder names sorted, because directory iteration has no defined order and the
  // list of tests should be the same on each run. The error_code overload keeps a missing folder
  // from throwing while googletest is still collecting its parameters.
  std::vector<std::string> ListStudies()
  {
    std::vector<std::string> studies;
    boost::system::error_code error;
    if (fs::is_directory(GetTestDataFolder(), error))
    {
      for (const fs::directory_entry& entry : fs::directory_iterator(GetTestDataFolder()))
      {
        if (fs::is_directory(entry.path()))
        {
          studies.push_back(entry.path().filename().string());
        }
      }
      std::sort(studies.begin(), studies.end());
    }
    if (studies.empty())
    {
      // With an empty list no test would be generated and missing data would go unnoticed. SetUp
      // turns the empty name into a skip.
      studies.push_back(""); // reported as a skip
    }
    return studies;
  }

  // googletest accepts only letters, digits and underscores in a parameter name, so
  // "thorax-clinical" becomes "thorax_clinical". Folder names must still differ after the
  // replacement, because test names have to be unique.
  std::string NameOfStudy(const ::testing::TestParamInfo<std::string>& info)
  {
    std::string name = info.param.empty() ? "MissingTestData" : info.param;
    // The cast matters: isalnum is undefined for the negative values that a plain char can hold.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
  }

  // The CT slices of the folder, by series, with the tag document the server would answer.
  std::map<std::string, std::vector<std::unique_ptr<Slice>>> ReadCtSeries(const fs::path& folder)
  {
    std::map<std::string, std::vector<std::unique_ptr<Slice>>> series;
    const KraleDevServer::TagJsonWriter writer;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
      DcmFileFormat format;
      OFString modality;
      // Drops files that do not load, files without a modality and files of another modality. The
      // conditions run left to right, so the dataset is searched only after a successful load.
      if (format.loadFile(entry.path().string().c_str()).bad() ||
          format.getDataset()->findAndGetOFString(DCM_Modality, modality).bad() || modality != "CT")
      {
        continue;
      }
      // The dataset belongs to `format`, which ends with this pass of the loop, so whatever is
      // needed later is copied into the slice.
      DcmDataset& dataset = *format.getDataset();
      std::unique_ptr<Slice> slice(new Slice);
      slice->file = entry.path().filename().string();
      for (unsigned long i = 0; i < 3; i++)
      {
        // A component missing from the file leaves the zero set in the declaration.
        dataset.findAndGetFloat64(DCM_ImagePositionPatient, slice->position[i], i);
      }
      for (unsigned long i = 0; i < 6; i++)
      {
        dataset.findAndGetFloat64(DCM_ImageOrientationPatient, slice->orientation[i], i);
      }
      for (unsigned long i = 0; i < 2; i++)
      {
        dataset.findAndGetFloat64(DCM_PixelSpacing, slice->pixelSpacing[i], i);
      }
      Uint16 value = 0;
      // `value` serves both reads, so the check of good() keeps the column count from being taken
      // as the row count when Rows is missing.
      slice->columns = dataset.findAndGetUint16(DCM_Columns, value).good() ? value : 0;
      slice->rows = dataset.findAndGetUint16(DCM_Rows, value).good() ? value : 0;

      // Through text and back, as the answer travels.
      Json::Value tags;
      writer.Write(tags, dataset);
      std::string text;
      Velkora::Toolbox::WriteFastJson(text, tags);
      // EXPECT and not ASSERT, because googletest's ASSERT macros need a function that returns
      // void.
      EXPECT_TRUE(Velkora::Toolbox::ReadJson(slice->tags, text));

      OFString seriesUid;
      dataset.findAndGetOFString(DCM_SeriesInstanceUID, seriesUid);
      // A study can hold several CT series. Grouping by series UID keeps the slices of separate
      // scans out of one another's volume, and the move leaves the map as the owner.
      series[seriesUid.c_str()].push_back(std::move(slice));
    }
    return series;
  }
} // namespace

// Runs each test once per study folder, with the folder's name as the parameter. SetUp skips
// before the body runs when the name is empty, so the bodies can count on a named study.
class RealDataGeometryTest : public ::testing::TestWithParam<std::string>
{
protected:
  void SetUp() override
  {
    if (GetParam().empty())
    {
      GTEST_SKIP() << "No real RT test data at " << GetTestDataFolder()
                   << " (set KRALE_TESTDATA_RT to a folder of RT studies)";
    }
    Velkora::Logging::Initialize();
  }
};

TEST_P(RealDataGeometryTest, CtSlicesSortIntoOneRegularVolume)
{
  const auto series = ReadCtSeries(GetTestDataFolder() / GetParam());
  // Without this the loop below could pass by checking nothing. An entry of the map is created
  // together with its first slice, so front() is valid for each series.
  ASSERT_FALSE(series.empty()) << "no CT slice in " << GetParam();

  for (const auto& item : series)
  {
    SCOPED_TRACE(item.first);
    const std::vector<std::unique_ptr<Slice>>& slices = item.second;

    // DCMTK's order: by depth along the normal of the files' own orientation.
    const Slice& any = *slices.front();
    Vector normal;
    // With row direction (1,0,0) and column direction (0,1,0) the normal is (0,0,1), so a slice at
    // (-250,-250,-120.5) gets the depth -120.5.
    VectorMath::CrossProduct(normal,
                             Vector(any.orientation[0], any.orientation[1], any.orientation[2]),
                             Vector(any.orientation[3], any.orientation[4], any.orientation[5]));
    std::vector<std::pair<double, std::string>> expected;
    for (const std::unique_ptr<Slice>& slice : slices)
    {
      expected.emplace_back(
          VectorMath::DotProduct(
              normal, Vector(slice->position[0], slice->position[1], slice->position[2])),
          slice->file);
    }
    // Pairs sort by depth first; the file name decides only between equal depths.
    std::sort(expected.begin(), expected.end());

    SlicesSorter sorter;
    std::vector<Velkora::DicomMap> maps(slices.size());
    for (size_t i = 0; i < slices.size(); i++)
    {
      maps[i].ReadFromTagsJson(slices[i]->tags, false, false);
      const PlaneGeometry plane(maps[i]);
      // The plane is checked before the slice goes into the sorter, so that a failure names the
      // file it came from.
      ASSERT_TRUE(plane.IsValid()) << slices[i]->file;

      double spacingX = 0;
      double spacingY = 0;
      ASSERT_TRUE(SpatialToolbox::GetPixelSpacing(spacingX, spacingY, maps[i]));
      // The file stores the row spacing first, so X takes index 1 and Y index 0: a stored
      // "0.9\0.8" must give spacingX 0.8 and spacingY 0.9. Exact equality is meant, since both
      // sides read the same decimal text.
      EXPECT_EQ(slices[i]->pixelSpacing[1], spacingX) << slices[i]->file;
      EXPECT_EQ(slices[i]->pixelSpacing[0], spacingY) << slices[i]->file;

      // The sorter gets a fresh object through a raw pointer that is not deleted here, while the
      // original stays owned by `slices`. Just the file name and the position are copied, as the
      // checks below read nothing else.
      Slice* payload = new Slice;
      payload->file = slices[i]->file;
      std::copy(slices[i]->position, slices[i]->position + 3, payload->position);
      sorter.Add(plane, payload);
    }

    // Sorting has to come before the spacing and the indexed access below, because index k is
    // taken to mean the k-th slice by depth.
    ASSERT_TRUE(sorter.Sort());
    ASSERT_EQ(slices.size(), sorter.GetCount()) << "no slice is dropped";
    double spacing = 0;
    ASSERT_TRUE(sorter.ComputeSpacingBetweenSlices(spacing)) << "regular within 0.001 mm";
    // A series of one slice has no second depth to compare with. Otherwise depths of -100 and -97
    // must give a spacing of 3.
    if (slices.size() > 1)
    {
      EXPECT_NEAR(expected[1].first - expected[0].first, spacing, 1e-6);
    }
    for (size_t k = 0; k < sorter.GetCount(); k++)
    {
      EXPECT_EQ(expected[k].second, dynamic_cast<const Slice&>(sorter.GetPayload(k)).file) << k;
    }

    // The volume as the series loader builds it: slice k of the volume is sorted slice k.
    double spacingX = 0;
    double spacingY = 0;
    SpatialToolbox::GetPixelSpacing(spacingX, spacingY, maps[0]);
    VolumeImageGeometry geometry;
    // The grid size comes from the first slice of the series, and the depth is the number of
    // sorted slices.
    geometry.SetVoxelCounts(any.columns, any.rows, static_cast<uint32_t>(sorter.GetCount()));
    // Sorted slice 0 is the origin of the volume, so plane k lies k times the spacing along the
    // normal. With the origin at -100 and a spacing of 3, slice 2 is expected at -94.
    geometry.SetAxialPlane(sorter.GetPlane(0));
    geometry.SetVoxelSize(spacingX, spacingY, spacing);
    for (uint32_t k = 0; k < sorter.GetCount(); k++)
    {
      const Slice& slice = dynamic_cast<const Slice&>(sorter.GetPayload(k));
      const PlaneGeometry plane = geometry.GetSlicePlane(ProjectionAxis_Axial, k);
      EXPECT_TRUE(
          VectorMath::IsNear(Vector(slice.position[0], slice.position[1], slice.position[2]),
                             plane.GetOrigin(), 0.001))
          << k << ": " << plane.GetOrigin();
      // Starts as an axis that is wrong here, so the check below fails if LocateSlice leaves it
      // unset.
      ProjectionAxis axis = ProjectionAxis_Sagittal;
      uint32_t index = 0;
      // The way back: the plane of sorted slice k has to be found in the volume as axial slice k.
      ASSERT_TRUE(geometry.LocateSlice(axis, index, sorter.GetPlane(k)));
      EXPECT_EQ(ProjectionAxis_Axial, axis);
      EXPECT_EQ(k, index);
    }
  }
}

namespace
{
  struct ExpectedRoi
  {
    std::string name;
    // The colour expected when the file gives no complete display colour.
    int red = 255, green = 0, blue = 0;
  };

  // What DCMTK reads of a structure set: the ROIs of its ROI Contour Sequence, named through
  // their ROI numbers, and, per referenced CT instance, the number of closed planar contours
  // drawn on it; `allContours` counts the contours of every type.
  void ReadStructureSet(std::vector<ExpectedRoi>& rois, std::map<std::string, size_t>& contours,
                        size_t& allContours, DcmDataset& dataset)
  {
    DcmSequenceOfItems* names = nullptr;
    DcmSequenceOfItems* items = nullptr;
    // A failed ASSERT leaves just this function, which returns void for that reason; the calling
    // test goes on with what has been filled in so far.
    ASSERT_TRUE(dataset.findAndGetSequence(DCM_StructureSetROISequence, names).good());
    ASSERT_TRUE(dataset.findAndGetSequence(DCM_ROIContourSequence, items).good());
    std::map<Sint32, std::string> namesByNumber;
    for (unsigned long i = 0; i < names->card(); i++)
    {
      Sint32 number = 0;
      OFString name;
      names->getItem(i)->findAndGetSint32(DCM_ROINumber, number);
      names->getItem(i)->findAndGetOFString(DCM_ROIName, name);
      // Names and contours sit in two sequences joined by the ROI number, not by position. If
      // number 7 is named "Heart" here, the contour item that references 7 gets that name wherever
      // it stands.
      namesByNumber[number] = name.c_str();
    }
    allContours = 0;
    for (unsigned long j = 0; j < items->card(); j++)
    {
      ExpectedRoi roi;
      Sint32 number = 0;
      items->getItem(j)->findAndGetSint32(DCM_ReferencedROINumber, number);
      roi.name = namesByNumber[number];
      Sint32 color[3];
      // The colour is taken over only when all three components were read, so an incomplete one
      // keeps the default and no unset element of the array is used.
      if (items->getItem(j)->findAndGetSint32(DCM_ROIDisplayColor, color[0], 0).good() &&
          items->getItem(j)->findAndGetSint32(DCM_ROIDisplayColor, color[1], 1).good() &&
          items->getItem(j)->findAndGetSint32(DCM_ROIDisplayColor, color[2], 2).good())
      {
        roi.red = color[0];
        roi.green = color[1];
        roi.blue = color[2];
      }
      // Added before the contours are looked at, so that an ROI without any contour still counts
      // as a structure.
      rois.push_back(roi);

      DcmSequenceOfItems* sequence = nullptr;
      if (items->getItem(j)->findAndGetSequence(DCM_ContourSequence, sequence).bad() ||
          sequence == nullptr)
      {
        continue;
      }
      allContours += sequence->card();
      for (unsigned long i = 0; i < sequence->card(); i++)
      {
        DcmItem* contour = sequence->getItem(i);
        OFString type;
        OFString uid;
        contour->findAndGetOFString(DCM_ContourGeometricType, type);
        // The last argument makes DCMTK search nested items too, because the reference sits in a
        // sequence inside the contour item.
        contour->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid, 0, true);
        if (type == "CLOSED_PLANAR")
        {
          contours[uid.c_str()]++;
        }
      }
    }
  }

  Json::Value WriteTags(DcmDataset& dataset, bool fullContourData)
  {
    KraleDevServer::TagJsonWriter writer;
    if (fullContourData)
    {
      writer.IgnoreLength(DCM_ContourData); // as the loader asks: "?ignore-length=3006-0050"
    }
    Json::Value tags;
    writer.Write(tags, dataset);
    return tags;
  }
} // namespace

// Every ROI with its name and colour, and every contour on the CT slice it references.
TEST_P(RealDataGeometryTest, StructureSetContoursLieOnTheirCtSlices)
{
  // The files stay open as DCMTK objects because their datasets are turned into tags further down.
  // If a folder holds several structure sets, the last one met is used.
  std::vector<std::unique_ptr<DcmFileFormat>> cts;
  std::unique_ptr<DcmFileFormat> rtstruct;
  for (const fs::directory_entry& entry : fs::directory_iterator(GetTestDataFolder() / GetParam()))
  {
    std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
    OFString modality;
    if (file->loadFile(entry.path().string().c_str()).good() &&
        file->getDataset()->findAndGetOFString(DCM_Modality, modality).good())
    {
      if (modality == "CT")
      {
        cts.push_back(std::move(file));
      }
      else if (modality == "RTSTRUCT")
      {
        rtstruct = std::move(file);
      }
    }
  }
  if (rtstruct == nullptr)
  {
    GTEST_SKIP() << "no structure set in " << GetParam();
  }

  std::vector<ExpectedRoi> expectedRois;
  std::map<std::string, size_t> expectedContours;
  size_t allContours = 0;
  ReadStructureSet(expectedRois, expectedContours, allContours, *rtstruct->getDataset());
  if (GetParam() == "thorax-clinical")
  {
    EXPECT_EQ(784u, allContours) << "the study as it was described";
  }

  std::string text;
  Velkora::Toolbox::WriteFastJson(text, WriteTags(*rtstruct->getDataset(), true));
  // The braces are needed: with parentheses the line would declare a function that takes a
  // parameter called `text`.
  DicomStructureSet set{FullVelkoraDataset(text)};
  // The loop below compares by index, so the structures must match the items of the ROI Contour
  // Sequence in number as well as in order.
  ASSERT_EQ(expectedRois.size(), set.GetStructuresCount());
  for (size_t j = 0; j < expectedRois.size(); j++)
  {
    EXPECT_EQ(expectedRois[j].name, set.GetStructureName(j));
    uint8_t red = 0, green = 0, blue = 0;
    set.GetStructureColor(red, green, blue, j);
    EXPECT_EQ(expectedRois[j].red, red) << expectedRois[j].name;
    EXPECT_EQ(expectedRois[j].green, green) << expectedRois[j].name;
    EXPECT_EQ(expectedRois[j].blue, blue) << expectedRois[j].name;
  }

  // The CT instances the contours reference, as the loader adds them.
  std::set<std::string> referenced;
  set.ListReferencedInstances(referenced);
  std::map<std::string, PlaneGeometry> planes;
  for (const std::unique_ptr<DcmFileFormat>& ct : cts)
  {
    Velkora::DicomMap tags;
    tags.ReadFromTagsJson(WriteTags(*ct->getDataset(), false), false, false);
    std::string uid;
    ASSERT_TRUE(tags.LookupString(uid, Velkora::DICOM_TAG_SOP_INSTANCE_UID, false));
    // CT slices that no contour refers to are left out, so that the sizes of `referenced` and
    // `planes` can be compared.
    if (referenced.count(uid) > 0)
    {
      set.AddReferencedSlice(tags);
      planes[uid] = PlaneGeometry(tags);
    }
  }
  EXPECT_EQ(referenced.size(), planes.size()) << "every referenced CT instance is in the study";

  std::stringstream errors;
  // All three levels go into one string, so a message of any enabled level makes the check below
  // fail. The standard streams must be put back before `errors` goes out of scope.
  Velkora::Logging::SetErrorWarnInfoLoggingStreams(errors, errors, errors);
  set.CheckReferencedSlices();
  Velkora::Logging::SetErrorWarnInfoLoggingStreams(std::cerr, std::cerr, std::cerr);
  EXPECT_EQ("", errors.str()) << "no contour without its slice";

  // Cut by each referenced slice's plane, the structures give back the contours drawn on it.
  size_t total = 0;
  for (const auto& item : planes)
  {
    size_t chains = 0;
    for (size_t j = 0; j < set.GetStructuresCount(); j++)
    {
      std::list<DicomStructureSet::Chain> cut;
      ASSERT_TRUE(set.CutStructure(cut, j, item.second));
      chains += cut.size();
    }
    // A slice with two contours of one structure and one of another must give three chains.
    // Looking up a slice without closed contours adds a zero entry, which leaves the sum below
    // unchanged.
    EXPECT_EQ(expectedContours[item.first], chains) << item.first;
    total += chains;
  }
  size_t expectedTotal = 0;
  for (const auto& item : expectedContours)
  {
    expectedTotal += item.second;
  }
  // The loop above visits just the slices in `planes`; the total also brings in contours counted
  // on an instance that has no plane there.
  EXPECT_EQ(expectedTotal, total);

  // Across the slices, the outlines step from one slab to the next: two of their heights are
  // either one bound or a slice apart, never a sliver apart (a line drawn across the structure).
  for (double position = -250; position <= 250; position += 10)
  {
    // The second axis points along -z and the origin has z = 0, so a point at z = 40 has the
    // height -40. Heights in both planes thus follow the slice direction.
    const PlaneGeometry coronal(Vector(0, position, 0), Vector(1, 0, 0), Vector(0, 0, -1));
    const PlaneGeometry sagittal(Vector(position, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1));
    for (const PlaneGeometry& plane : {coronal, sagittal})
    {
      for (size_t j = 0; j < set.GetStructuresCount(); j++)
      {
        std::list<DicomStructureSet::Chain> cut;
        ASSERT_TRUE(set.CutStructure(cut, j, plane));
        // The set sorts the heights and merges equal ones, so neighbours are distinct. Heights of
        // 10 and 13 pass, while 10 and 10.0004 fail.
        std::set<double> heights;
        for (const DicomStructureSet::Chain& chain : cut)
        {
          for (const ScenePoint& point : chain)
          {
            heights.insert(point.GetY());
          }
        }
        // Minus infinity lets the lowest height pass, as it has no neighbour below.
        double previous = -std::numeric_limits<double>::infinity();
        for (double height : heights)
        {
          EXPECT_LT(0.001, height - previous)
              << expectedRois[j].name << " at " << position << " mm, height " << height;
          previous = height;
        }
      }
    }
  }
}

// The study becomes the last part of the test's name, as in
// "Studies/RealDataGeometryTest.CtSlicesSortIntoOneRegularVolume/thorax_clinical".
INSTANTIATE_TEST_SUITE_P(Studies, RealDataGeometryTest, ::testing::ValuesIn(ListStudies()),
                         NameOfStudy);
