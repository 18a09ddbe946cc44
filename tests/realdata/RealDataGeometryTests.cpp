// The CT series of every real RT study as the series loader receives them: the tag documents
// that the development server writes, read into tag maps, sort into one regular volume
// geometry that agrees with what DCMTK reads from the files.
#include "dicom/TagJsonWriter.h"

#include <Geometry/SlicesSorter.h>
#include <Geometry/SpatialToolbox.h>
#include <Geometry/VectorMath.h>
#include <Geometry/VolumeImageGeometry.h>

#include "DicomFormat/DicomMap.h"
#include "Logging.h"
#include "Toolbox.h"

#include <boost/filesystem.hpp>
#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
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
    std::string file;
    double position[3] = {0, 0, 0};
    double orientation[6] = {0, 0, 0, 0, 0, 0};
    double pixelSpacing[2] = {0, 0}; // row spacing first, as stored
    unsigned columns = 0;
    unsigned rows = 0;
    Json::Value tags; // the server's full tag document
  };

  fs::path GetTestDataFolder()
  {
    const char* overridden = std::getenv("KRALE_TESTDATA_RT");
    return overridden != nullptr ? fs::path(overridden) : fs::path(KRALE_TESTDATA_RT);
  }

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
      studies.push_back(""); // reported as a skip
    }
    return studies;
  }

  std::string NameOfStudy(const ::testing::TestParamInfo<std::string>& info)
  {
    std::string name = info.param.empty() ? "MissingTestData" : info.param;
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
      if (format.loadFile(entry.path().string().c_str()).bad() ||
          format.getDataset()->findAndGetOFString(DCM_Modality, modality).bad() || modality != "CT")
      {
        continue;
      }
      DcmDataset& dataset = *format.getDataset();
      std::unique_ptr<Slice> slice(new Slice);
      slice->file = entry.path().filename().string();
      for (unsigned long i = 0; i < 3; i++)
      {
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
      slice->columns = dataset.findAndGetUint16(DCM_Columns, value).good() ? value : 0;
      slice->rows = dataset.findAndGetUint16(DCM_Rows, value).good() ? value : 0;

      // Through text and back, as the answer travels.
      Json::Value tags;
      writer.Write(tags, dataset);
      std::string text;
      Velkora::Toolbox::WriteFastJson(text, tags);
      EXPECT_TRUE(Velkora::Toolbox::ReadJson(slice->tags, text));

      OFString seriesUid;
      dataset.findAndGetOFString(DCM_SeriesInstanceUID, seriesUid);
      series[seriesUid.c_str()].push_back(std::move(slice));
    }
    return series;
  }
} // namespace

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
  ASSERT_FALSE(series.empty()) << "no CT slice in " << GetParam();

  for (const auto& item : series)
  {
    SCOPED_TRACE(item.first);
    const std::vector<std::unique_ptr<Slice>>& slices = item.second;

    // DCMTK's order: by depth along the normal of the files' own orientation.
    const Slice& any = *slices.front();
    Vector normal;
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
    std::sort(expected.begin(), expected.end());

    SlicesSorter sorter;
    std::vector<Velkora::DicomMap> maps(slices.size());
    for (size_t i = 0; i < slices.size(); i++)
    {
      maps[i].ReadFromTagsJson(slices[i]->tags, false, false);
      const PlaneGeometry plane(maps[i]);
      ASSERT_TRUE(plane.IsValid()) << slices[i]->file;

      double spacingX = 0;
      double spacingY = 0;
      ASSERT_TRUE(SpatialToolbox::GetPixelSpacing(spacingX, spacingY, maps[i]));
      EXPECT_EQ(slices[i]->pixelSpacing[1], spacingX) << slices[i]->file;
      EXPECT_EQ(slices[i]->pixelSpacing[0], spacingY) << slices[i]->file;

      Slice* payload = new Slice;
      payload->file = slices[i]->file;
      std::copy(slices[i]->position, slices[i]->position + 3, payload->position);
      sorter.Add(plane, payload);
    }

    ASSERT_TRUE(sorter.Sort());
    ASSERT_EQ(slices.size(), sorter.GetCount()) << "no slice is dropped";
    double spacing = 0;
    ASSERT_TRUE(sorter.ComputeSpacingBetweenSlices(spacing)) << "regular within 0.001 mm";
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
    geometry.SetVoxelCounts(any.columns, any.rows, static_cast<uint32_t>(sorter.GetCount()));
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
      ProjectionAxis axis = ProjectionAxis_Sagittal;
      uint32_t index = 0;
      ASSERT_TRUE(geometry.LocateSlice(axis, index, sorter.GetPlane(k)));
      EXPECT_EQ(ProjectionAxis_Axial, axis);
      EXPECT_EQ(k, index);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Studies, RealDataGeometryTest, ::testing::ValuesIn(ListStudies()),
                         NameOfStudy);
