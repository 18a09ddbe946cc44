// Tests of the generated demo study, read back with DCMTK as a viewer or a server would.
#include "DemoStructureSetWriter.h"
#include "DemoStudyGenerator.h"
#include "DemoStudyLayout.h"

#include <boost/filesystem.hpp>
#include <cmath>
#include <cstdlib>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmrt/drtdose.h>
#include <dcmtk/dcmrt/drtstrct.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

using KraleDemo::DemoStudyLayout;
namespace fs = boost::filesystem;

namespace
{
  // Generates the demo study once into a temporary folder, loads it with DCMTK and checks the
  // files against the values of the layout and against each other. The fixture keeps the loaded
  // files and the expected z of the CT slices in static members that its tests share, so a test
  // that wants to alter a dataset has to work on a copy. The helpers come in two kinds: those that
  // report a missing attribute as a test failure or an empty result, and those that throw because
  // the test cannot go on. The last tests run the generator as a program or look at its summary,
  // and do without the fixture.
  typedef DemoStudyLayout L;

  // A negative position asks for the whole value with its backslashes, as in 40\-600; otherwise
  // one component is returned. An absent attribute gives an empty string and no failure of its
  // own.
  std::string GetString(DcmItem& item, const DcmTagKey& tag, long position = -1)
  {
    OFString value;
    if (position < 0)
    {
      item.findAndGetOFStringArray(tag, value);
    }
    else
    {
      item.findAndGetOFString(tag, value, static_cast<unsigned long>(position));
    }
    return value.c_str();
  }

  double GetDouble(DcmItem& item, const DcmTagKey& tag, unsigned long position = 0)
  {
    // NaN equals nothing, so after a failed read a comparison in the calling test fails as well
    // and does not pass by chance on a zero.
    Float64 value = std::nan("");
    EXPECT_TRUE(item.findAndGetFloat64(tag, value, position).good()) << tag.toString().c_str();
    return value;
  }

  unsigned GetUint16(DcmItem& item, const DcmTagKey& tag)
  {
    Uint16 value = 0;
    // A failed read is reported here with its tag, but the test goes on with 0.
    EXPECT_TRUE(item.findAndGetUint16(tag, value).good()) << tag.toString().c_str();
    return value;
  }

  std::string ReadBytes(const fs::path& path)
  {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // so callers that compare files check first that both exist.
    std::ifstream stream(path.string(), std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
  }

  // Collects what DCMTK's RT module logs while it reads an object: its complaints about missing
  // or malformed attributes of the IOD.
  class CollectingAppender : public dcmtk::log4cplus::Appender
  {
  public:
    std::vector<std::string> messages;

    // log4cplus wants this call in the destructor of the derived class: it calls the virtual
    // close(), which must happen while this part of the object still exists.
    ~CollectingAppender() override { destructorImpl(); }
    void close() override {}

  protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
      // Informational and debug messages are dropped, so an empty list means that there was
      // neither a warning nor an error.
      if (event.getLogLevel() >= dcmtk::log4cplus::WARN_LOG_LEVEL)
      {
        messages.push_back(event.getMessage().c_str());
      }
    }
  };

  // Every element checked by DCMTK against its VR and the dictionary's value multiplicity.
  void CheckElementValues(std::vector<std::string>& problems, DcmItem& dataset)
  {
    DcmStack stack;
    // Visits the dataset depth first and steps into sequences, so elements nested in items are
    // checked too. The top of the stack is the object just reached.
    while (dataset.nextObject(stack, OFTrue).good())
    {
      DcmObject* object = stack.top();
      const DcmEVR vr = object->ident();
      // Sequences and items hold no value of their own, and their contents are visited separately.
      // Bulk binary data has no text or number format to check.
      if (vr == EVR_SQ || vr == EVR_item || vr == EVR_OW || vr == EVR_OB || vr == EVR_pixelSQ ||
          vr == EVR_PixelData)
      {
        continue;
      }
      DcmElement* element = dynamic_cast<DcmElement*>(object);
      if (element == nullptr)
      {
        continue;
      }
      // The dictionary is shared and stays locked while the entry is read. The multiplicity is
      // copied into a string before the unlock; afterwards the entry pointer is merely compared
      // with null.
      const DcmDataDictionary& dictionary = dcmDataDict.rdlock();
      const DcmDictEntry* entry = dictionary.findEntry(element->getTag(), nullptr);
      std::string vm = "1-n";
      if (entry != nullptr)
      {
        vm = std::to_string(entry->getVMMin());
        // Builds the notation that checkValue expects: limits 3 and 3 give 3, limits 1 and 2 give
        // 1-2, and a minimum of 1 without an upper limit gives 1-n.
        if (entry->getVMMax() == DcmVariableVM)
        {
          vm += "-n";
        }
        else if (entry->getVMMax() != entry->getVMMin())
        {
          vm += "-" + std::to_string(entry->getVMMax());
        }
      }
      dcmDataDict.rdunlock();
      // Without an entry there is no multiplicity to check against, so the tag itself is reported
      // as the problem.
      if (entry == nullptr)
      {
        problems.push_back("not in the dictionary: " +
                           std::string(element->getTag().toString().c_str()));
      }
      else if (element->checkValue(vm.c_str()).bad())
      {
        problems.push_back("bad value of " + std::string(element->getTag().toString().c_str()) +
                           " for VR and VM " + vm);
      }
    }
  }

  struct Point3D
  {
    double x, y, z;
  };

  // Even-odd test in the x-y plane. The z of the points is ignored, so the caller has to compare
  // contours of the same slice.
  bool IsInsidePolygon(const std::vector<Point3D>& polygon, double x, double y)
  {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
      const Point3D& a = polygon[i];
      const Point3D& b = polygon[j];
      // An edge counts when its ends lie on different sides of y, which leaves out horizontal
      // edges and with them a division by zero. The last term is the x at which the edge reaches
      // that y.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      {
        inside = !inside;
      }
    }
    return inside;
  }
} // namespace

class DemoStudyGeneratorTest : public ::testing::Test
{
protected:
  static fs::path folder_;
  static std::map<std::string, std::unique_ptr<DcmFileFormat>> files_; // by file name
  static std::map<std::string, double> ctSliceZ_;                      // by SOP Instance UID

  // Runs once before the first test of the fixture, because writing and loading the whole study
  // for each test would be slow.
  static void SetUpTestSuite()
  {
    // A random part in the name keeps test runs that happen at the same time out of each other's
    // folder.
    folder_ = fs::temp_directory_path() / fs::unique_path("krale-demo-%%%%-%%%%");
    KraleDemo::DemoStudyGenerator::Generate(folder_.string(), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
    {
      std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
      // A file that DCMTK cannot load is left out here; it then shows up as a wrong file count or
      // as a missing file in Dataset.
      if (file->loadFile(entry.path().string().c_str()).good())
      {
        files_[entry.path().filename().string()] = std::move(file);
      }
    }
    for (unsigned n = 1; n <= L::CT_SLICES; n++)
    {
      // The expected positions come from the layout and not from the files, so the contour tests
      // have something independent to compare with.
      ctSliceZ_[L::GetCtSopInstanceUid(n)] = L::GetCtSliceZ(n);
    }
  }

  static void TearDownTestSuite()
  {
    // DCMTK can leave large values such as pixel data on disk until they are asked for, so the
    // loaded files are released before their folder is deleted.
    files_.clear();
    fs::remove_all(folder_);
  }

  static DcmDataset& Dataset(const std::string& name)
  {
    auto found = files_.find(name);
    if (found == files_.end())
    {
      // An exception ends the test at once and GoogleTest reports it as a failure with this text,
      // which spares the callers a check for null.
      throw std::runtime_error("missing file " + name);
    }
    return *found->second->getDataset();
  }

  static DcmItem& Item(DcmItem& parent, const DcmTagKey& sequence, long index)
  {
    DcmItem* item = nullptr;
    if (parent.findAndGetSequenceItem(sequence, item, index).bad() || item == nullptr)
    {
      throw std::runtime_error("missing item " + std::to_string(index) + " of " +
                               sequence.toString().c_str());
    }
    return *item;
  }

  // An absent sequence counts as empty, so a caller can loop over it without asking first whether
  // it exists.
  static unsigned long Count(DcmItem& parent, const DcmTagKey& sequence)
  {
    DcmSequenceOfItems* items = nullptr;
    if (parent.findAndGetSequence(sequence, items).bad() || items == nullptr)
    {
      return 0;
    }
    return items->card();
  }

  // The contours of one structure (by index in the ROI sequences): their points and the UID of
  // the CT slice they reference.
  static void GetContours(std::vector<std::pair<std::string, std::vector<Point3D>>>& contours,
                          unsigned structure)
  {
    contours.clear();
    DcmItem& roiContour = Item(Dataset(L::STRUCTURE_SET_FILE), DCM_ROIContourSequence, structure);
    for (unsigned long i = 0; i < Count(roiContour, DCM_ContourSequence); i++)
    {
      DcmItem& contour = Item(roiContour, DCM_ContourSequence, i);
      std::vector<Point3D> points;
      const unsigned long values = DcmElementCount(contour, DCM_ContourData);
      // Contour data is a flat list of x, y, z. The condition needs a full triple: seven values
      // give the points at 0 and 3, and the seventh value is ignored.
      for (unsigned long v = 0; v + 2 < values; v += 3)
      {
        points.push_back({GetDouble(contour, DCM_ContourData, v),
                          GetDouble(contour, DCM_ContourData, v + 1),
                          GetDouble(contour, DCM_ContourData, v + 2)});
      }
      DcmItem& image = Item(contour, DCM_ContourImageSequence, 0);
      contours.emplace_back(GetString(image, DCM_ReferencedSOPInstanceUID), points);
    }
  }

  // The number of values in a multi-valued attribute, for example 3 for 0\3\6, or 0 when the
  // attribute is absent.
  static unsigned long DcmElementCount(DcmItem& item, const DcmTagKey& tag)
  {
    DcmElement* element = nullptr;
    if (item.findAndGetElement(tag, element).bad() || element == nullptr)
    {
      return 0;
    }
    return element->getVM();
  }
};

fs::path DemoStudyGeneratorTest::folder_;
std::map<std::string, std::unique_ptr<DcmFileFormat>> DemoStudyGeneratorTest::files_;
std::map<std::string, double> DemoStudyGeneratorTest::ctSliceZ_;

TEST_F(DemoStudyGeneratorTest, WritesOnePart10FilePerObjectInExplicitLittleEndian)
{
  // The two files beyond the CT slices are the structure set and the dose.
  EXPECT_EQ(L::CT_SLICES + 2, files_.size());
  for (auto& file : files_)
  {
    DcmMetaInfo& meta = *file.second->getMetaInfo();
    DcmDataset& dataset = *file.second->getDataset();
    EXPECT_EQ(UID_LittleEndianExplicitTransferSyntax, GetString(meta, DCM_TransferSyntaxUID))
        << file.first;
    // The meta header repeats the identity of the dataset, and readers may rely on either, so the
    // two have to agree.
    EXPECT_EQ(GetString(dataset, DCM_SOPInstanceUID),
              GetString(meta, DCM_MediaStorageSOPInstanceUID));
    EXPECT_EQ(GetString(dataset, DCM_SOPClassUID), GetString(meta, DCM_MediaStorageSOPClassUID));
    EXPECT_EQ(L::GetStudyInstanceUid(), GetString(dataset, DCM_StudyInstanceUID)) << file.first;
    EXPECT_EQ(L::PATIENT_NAME, GetString(dataset, DCM_PatientName)) << file.first;
    EXPECT_EQ(L::PATIENT_ID, GetString(dataset, DCM_PatientID)) << file.first;
    // The structure set names its frame of reference inside its sequences, where the test of its
    // declarations checks it.
    if (file.first != L::STRUCTURE_SET_FILE)
    {
      EXPECT_EQ(L::GetFrameOfReferenceUid(), GetString(dataset, DCM_FrameOfReferenceUID))
          << file.first;
    }

    std::vector<std::string> problems;
    CheckElementValues(problems, dataset);
    EXPECT_TRUE(problems.empty()) << file.first << ": "
                                  << (problems.empty() ? "" : problems.front());
  }
}

TEST_F(DemoStudyGeneratorTest, CtSlicesFormOneRegularAxialSeries)
{
  std::set<std::string> uids;
  for (unsigned n = 1; n <= L::CT_SLICES; n++)
  {
    DcmDataset& ct = Dataset(L::GetCtFileName(n));
    EXPECT_EQ(UID_CTImageStorage, GetString(ct, DCM_SOPClassUID));
    EXPECT_EQ("CT", GetString(ct, DCM_Modality));
    EXPECT_EQ(L::GetCtSeriesInstanceUid(), GetString(ct, DCM_SeriesInstanceUID));
    EXPECT_EQ(L::GetCtSopInstanceUid(n), GetString(ct, DCM_SOPInstanceUID));
    EXPECT_EQ(std::to_string(n), GetString(ct, DCM_InstanceNumber));
    // A set drops duplicates, so its size after the loop shows whether all slices have different
    // UIDs.
    uids.insert(GetString(ct, DCM_SOPInstanceUID));

    EXPECT_EQ(512u, GetUint16(ct, DCM_Rows));
    EXPECT_EQ(512u, GetUint16(ct, DCM_Columns));
    EXPECT_EQ(16u, GetUint16(ct, DCM_BitsAllocated));
    EXPECT_EQ(12u, GetUint16(ct, DCM_BitsStored));
    EXPECT_EQ(11u, GetUint16(ct, DCM_HighBit));
    EXPECT_EQ(0u, GetUint16(ct, DCM_PixelRepresentation));
    EXPECT_EQ("MONOCHROME2", GetString(ct, DCM_PhotometricInterpretation));
    EXPECT_EQ(-1024.0, GetDouble(ct, DCM_RescaleIntercept));
    EXPECT_EQ(1.0, GetDouble(ct, DCM_RescaleSlope));
    EXPECT_EQ("40\\-600", GetString(ct, DCM_WindowCenter));
    EXPECT_EQ("400\\1600", GetString(ct, DCM_WindowWidth));
    EXPECT_EQ("1\\0\\0\\0\\1\\0", GetString(ct, DCM_ImageOrientationPatient));
    EXPECT_EQ(L::CT_PIXEL_SPACING, GetDouble(ct, DCM_PixelSpacing, 0));
    EXPECT_EQ(L::CT_PIXEL_SPACING, GetDouble(ct, DCM_PixelSpacing, 1));
    EXPECT_EQ(2.5, GetDouble(ct, DCM_SliceThickness));
    EXPECT_EQ(L::CT_ORIGIN_X, GetDouble(ct, DCM_ImagePositionPatient, 0));
    EXPECT_EQ(L::CT_ORIGIN_Y, GetDouble(ct, DCM_ImagePositionPatient, 1));
    // Instance 1 is the highest slice and z falls by 2.5 mm per instance: instance 46 lies at
    // 147.5 - 2.5 * 45 = 35.
    EXPECT_EQ(147.5 - 2.5 * (n - 1), GetDouble(ct, DCM_ImagePositionPatient, 2));

    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(ct.findAndGetUint16Array(DCM_PixelData, pixels, &count).good());
    // Has to stop the test on failure, because the loop below and the row arithmetic of other
    // tests rely on 512 by 512 pixels.
    ASSERT_EQ(512u * 512u, count);
    for (unsigned long i = 0; i < count; i++)
    {
      // Twelve stored bits hold 0 to 4095. With the intercept of -1024 that is -1024 to 3071 HU.
      ASSERT_LT(pixels[i], 4096u) << "a value beyond BitsStored in slice " << n;
    }
  }
  EXPECT_EQ(L::CT_SLICES, uids.size());
}

TEST_F(DemoStudyGeneratorTest, CtShowsTheAnatomyWhereTheLayoutSaysItIs)
{
  // The slice through the tumour centre (instance 46), sampled at pixel centres.
  ASSERT_EQ(L::TUMOUR_CENTRE_Z, L::GetCtSliceZ(46));
  const Uint16* pixels = nullptr;
  ASSERT_TRUE(Dataset(L::GetCtFileName(46)).findAndGetUint16Array(DCM_PixelData, pixels).good());
  // Finds the pixel whose centre is nearest to a patient position and undoes the rescaling. The
  // image position is the centre of the first pixel, so x at the origin gives column 0 without a
  // half-pixel shift.
  auto hu = [&](double x, double y)
  {
    const long column = std::lround((x - L::CT_ORIGIN_X) / L::CT_PIXEL_SPACING);
    const long row = std::lround((y - L::CT_ORIGIN_Y) / L::CT_PIXEL_SPACING);
    return static_cast<int>(pixels[row * 512 + column]) - 1024;
  };
  struct Case
  {
    const char* what;
    double x, y;
    int low, high;
  };
  // The bounds leave room for the noise, which the phantom tests limit to 20 HU either way: the
  // tumour at 45 may read 25 to 65, the lungs at -830 may read -850 to -810. Air cannot read below
  // -1024, where the stored value is 0.
  const Case cases[] = {
      {"air", -200, -200, -1024, -980},
      {"tumour", L::TUMOUR_CENTRE_X, L::TUMOUR_CENTRE_Y, 25, 65},
      {"right lung", -100, 20, -850, -810},
      {"left lung", 75, -3, -850, -810},
      {"soft tissue", 0, -40, 20, 60},
      {"vertebra", 0, 58, 680, 1200},
  };
  for (const Case& c : cases)
  {
    EXPECT_GE(hu(c.x, c.y), c.low) << c.what;
    EXPECT_LE(hu(c.x, c.y), c.high) << c.what;
  }
}

TEST_F(DemoStudyGeneratorTest, StructureSetDeclaresItsStructures)
{
  DcmDataset& rs = Dataset(L::STRUCTURE_SET_FILE);
  EXPECT_EQ(UID_RTStructureSetStorage, GetString(rs, DCM_SOPClassUID));
  EXPECT_EQ("RTSTRUCT", GetString(rs, DCM_Modality));
  EXPECT_EQ(L::GetStructureSetSopInstanceUid(), GetString(rs, DCM_SOPInstanceUID));
  EXPECT_EQ(L::GetStructureSetSeriesInstanceUid(), GetString(rs, DCM_SeriesInstanceUID));
  // The three sequences must have the full length before they are walked together by index below.
  ASSERT_EQ(L::STRUCTURES_COUNT, Count(rs, DCM_StructureSetROISequence));
  ASSERT_EQ(L::STRUCTURES_COUNT, Count(rs, DCM_ROIContourSequence));
  ASSERT_EQ(L::STRUCTURES_COUNT, Count(rs, DCM_RTROIObservationsSequence));

  // Both lists follow the order of the structure indices, so entry s describes item s of the three
  // sequences.
  const char* const names[] = {"External", "Lung_R", "Lung_L", "SpinalCord", "GTV", "PTV"};
  const char* const types[] = {"EXTERNAL", "ORGAN", "ORGAN", "ORGAN", "GTV", "PTV"};
  for (unsigned s = 0; s < L::STRUCTURES_COUNT; s++)
  {
    DcmItem& roi = Item(rs, DCM_StructureSetROISequence, s);
    DcmItem& contour = Item(rs, DCM_ROIContourSequence, s);
    DcmItem& observation = Item(rs, DCM_RTROIObservationsSequence, s);
    // ROI numbers start at 1 while the items are counted from 0. The number is what links a
    // contour item and an observation to their ROI.
    const std::string number = std::to_string(s + 1);
    EXPECT_EQ(names[s], GetString(roi, DCM_ROIName));
    EXPECT_EQ(number, GetString(roi, DCM_ROINumber));
    EXPECT_EQ(L::GetFrameOfReferenceUid(), GetString(roi, DCM_ReferencedFrameOfReferenceUID));
    EXPECT_EQ(number, GetString(contour, DCM_ReferencedROINumber));
    EXPECT_EQ(number, GetString(observation, DCM_ReferencedROINumber));
    EXPECT_EQ(types[s], GetString(observation, DCM_RTROIInterpretedType));
    const KraleDemo::DemoStructureInfo& info = L::GetStructureInfo(s);
    EXPECT_EQ(std::to_string(info.red) + "\\" + std::to_string(info.green) + "\\" +
                  std::to_string(info.blue),
              GetString(contour, DCM_ROIDisplayColor));
    EXPECT_GT(Count(contour, DCM_ContourSequence), 0u) << names[s];
  }

  // Every CT slice is listed once under the CT series of the frame of reference.
  DcmItem& frame = Item(rs, DCM_ReferencedFrameOfReferenceSequence, 0);
  EXPECT_EQ(L::GetFrameOfReferenceUid(), GetString(frame, DCM_FrameOfReferenceUID));
  DcmItem& study = Item(frame, DCM_RTReferencedStudySequence, 0);
  EXPECT_EQ(L::GetStudyInstanceUid(), GetString(study, DCM_ReferencedSOPInstanceUID));
  DcmItem& series = Item(study, DCM_RTReferencedSeriesSequence, 0);
  EXPECT_EQ(L::GetCtSeriesInstanceUid(), GetString(series, DCM_SeriesInstanceUID));
  // The count and the comparison of sets below work together: with the right number of items and
  // the same set of UIDs, no slice can be missing or listed twice.
  ASSERT_EQ(L::CT_SLICES, Count(series, DCM_ContourImageSequence));
  std::set<std::string> listed;
  for (unsigned i = 0; i < L::CT_SLICES; i++)
  {
    listed.insert(
        GetString(Item(series, DCM_ContourImageSequence, i), DCM_ReferencedSOPInstanceUID));
  }
  std::set<std::string> expected;
  for (const auto& slice : ctSliceZ_)
  {
    expected.insert(slice.first);
  }
  EXPECT_EQ(expected, listed);
}

TEST_F(DemoStudyGeneratorTest, EveryContourLiesOnTheCtSliceItReferences)
{
  DcmDataset& rs = Dataset(L::STRUCTURE_SET_FILE);
  size_t total = 0;
  for (unsigned s = 0; s < L::STRUCTURES_COUNT; s++)
  {
    DcmItem& roiContour = Item(rs, DCM_ROIContourSequence, s);
    std::set<std::string> slicesOfStructure;
    for (unsigned long i = 0; i < Count(roiContour, DCM_ContourSequence); i++)
    {
      DcmItem& contour = Item(roiContour, DCM_ContourSequence, i);
      EXPECT_EQ("CLOSED_PLANAR", GetString(contour, DCM_ContourGeometricType));
      ASSERT_EQ(1u, Count(contour, DCM_ContourImageSequence));
      DcmItem& image = Item(contour, DCM_ContourImageSequence, 0);
      EXPECT_EQ(UID_CTImageStorage, GetString(image, DCM_ReferencedSOPClassUID));
      const std::string uid = GetString(image, DCM_ReferencedSOPInstanceUID);
      auto slice = ctSliceZ_.find(uid);
      // Stops the test for an unknown UID, since the z of the slice is read through this iterator
      // further down.
      ASSERT_NE(ctSliceZ_.end(), slice) << "a contour references an unknown instance " << uid;
      // insert reports false in its second member when the UID was already there, which means a
      // second contour on that slice.
      EXPECT_TRUE(slicesOfStructure.insert(uid).second)
          << "two contours of one structure on one slice";

      const unsigned long points = std::stoul(GetString(contour, DCM_NumberOfContourPoints));
      EXPECT_EQ(KraleDemo::DemoStructureSetWriter::GetPointsPerContour(s), points);
      // Three coordinates per point; a wrong count would make the loop below read values that are
      // not there.
      ASSERT_EQ(3 * points, DcmElementCount(contour, DCM_ContourData));
      for (unsigned long p = 0; p < points; p++)
      {
        // An exact comparison is possible because the slice positions are multiples of 0.5, which
        // survive the way through decimal text unchanged.
        ASSERT_EQ(slice->second, GetDouble(contour, DCM_ContourData, 3 * p + 2))
            << "structure " << s;
      }
      total++;
    }
  }

  // The body and the cord run through every slice; the targets through a few around the tumour.
  std::vector<std::pair<std::string, std::vector<Point3D>>> contours;
  GetContours(contours, KraleDemo::DemoStructure_External);
  EXPECT_EQ(L::CT_SLICES, contours.size());
  GetContours(contours, KraleDemo::DemoStructure_SpinalCord);
  EXPECT_EQ(L::CT_SLICES, contours.size());
  GetContours(contours, KraleDemo::DemoStructure_Gtv);
  // The number of slices follows from the size of the target and the 2.5 mm between slices, so
  // bounds are used and not an exact count.
  EXPECT_GE(contours.size(), 8u);
  EXPECT_LE(contours.size(), 14u);
  for (const auto& contour : contours)
  {
    // The tumour centre lies on a slice, so 16 mm reaches six slices to either side, the farthest
    // at 15 mm.
    EXPECT_LE(std::fabs(ctSliceZ_[contour.first] - L::TUMOUR_CENTRE_Z), 16.0);
  }
  // Shows that the loop above really had contours to check.
  EXPECT_GT(total, 400u);
}

TEST_F(DemoStudyGeneratorTest, GtvContoursLieInsideThePtvContoursOfTheirSlices)
{
  std::vector<std::pair<std::string, std::vector<Point3D>>> gtv, ptv;
  GetContours(gtv, KraleDemo::DemoStructure_Gtv);
  GetContours(ptv, KraleDemo::DemoStructure_Ptv);
  // The PTV surrounds the GTV in z as well, so it must appear on more slices.
  EXPECT_GT(ptv.size(), gtv.size());
  std::map<std::string, const std::vector<Point3D>*> ptvBySlice;
  for (const auto& contour : ptv)
  {
    // The map points into ptv, which therefore must not change while the map is in use.
    ptvBySlice[contour.first] = &contour.second;
  }
  for (const auto& contour : gtv)
  {
    // Needed before the lookup below: operator[] would add a null pointer for a slice without a
    // PTV contour.
    ASSERT_EQ(1u, ptvBySlice.count(contour.first));
    for (const Point3D& p : contour.second)
    {
      EXPECT_TRUE(IsInsidePolygon(*ptvBySlice[contour.first], p.x, p.y));
    }
  }
}

TEST_F(DemoStudyGeneratorTest, DoseGridIsCoarseMultiFrameAndScaled)
{
  DcmDataset& rd = Dataset(L::DOSE_FILE);
  EXPECT_EQ(UID_RTDoseStorage, GetString(rd, DCM_SOPClassUID));
  EXPECT_EQ("RTDOSE", GetString(rd, DCM_Modality));
  EXPECT_EQ(L::GetDoseSopInstanceUid(), GetString(rd, DCM_SOPInstanceUID));
  EXPECT_EQ(L::DOSE_ROWS, GetUint16(rd, DCM_Rows));
  EXPECT_EQ(L::DOSE_COLUMNS, GetUint16(rd, DCM_Columns));
  EXPECT_EQ(std::to_string(L::DOSE_FRAMES), GetString(rd, DCM_NumberOfFrames));
  EXPECT_EQ(32u, GetUint16(rd, DCM_BitsAllocated));
  EXPECT_EQ(32u, GetUint16(rd, DCM_BitsStored));
  EXPECT_EQ(31u, GetUint16(rd, DCM_HighBit));
  EXPECT_EQ(0u, GetUint16(rd, DCM_PixelRepresentation));
  EXPECT_EQ("GY", GetString(rd, DCM_DoseUnits));
  EXPECT_EQ("PHYSICAL", GetString(rd, DCM_DoseType));
  EXPECT_EQ("PLAN", GetString(rd, DCM_DoseSummationType));
  EXPECT_EQ(L::DOSE_GRID_SCALING, GetDouble(rd, DCM_DoseGridScaling));
  EXPECT_EQ("3\\3", GetString(rd, DCM_PixelSpacing));
  EXPECT_EQ("-175.5\\-127.5\\-43.5", GetString(rd, DCM_ImagePositionPatient));

  DcmElement* pointer = nullptr;
  DcmTagKey pointed;
  ASSERT_TRUE(rd.findAndGetElement(DCM_FrameIncrementPointer, pointer).good());
  // The pointer attribute holds a tag and not text or a number, so it is read through its own
  // element class. The cast to a reference throws if the element has another type.
  ASSERT_TRUE(dynamic_cast<DcmAttributeTag&>(*pointer).getTagVal(pointed).good());
  EXPECT_EQ(DCM_GridFrameOffsetVector, pointed);
  ASSERT_EQ(L::DOSE_FRAMES, DcmElementCount(rd, DCM_GridFrameOffsetVector));
  for (unsigned f = 0; f < L::DOSE_FRAMES; f++)
  {
    // The offsets are relative to the image position, starting at 0 and increasing by 3 mm per
    // frame.
    EXPECT_EQ(3.0 * f, GetDouble(rd, DCM_GridFrameOffsetVector, f));
  }

  DcmElement* pixelData = nullptr;
  ASSERT_TRUE(rd.findAndGetElement(DCM_PixelData, pixelData).good());
  // Four bytes per dose value. The length is that of the raw, uncompressed data.
  EXPECT_EQ(4ul * L::DOSE_ROWS * L::DOSE_COLUMNS * L::DOSE_FRAMES, pixelData->getLength());

  // The grid is coarser than the CT's, lies within the CT volume, and covers the PTV.
  const double lastX = L::DOSE_ORIGIN_X + L::DOSE_PIXEL_SPACING * (L::DOSE_COLUMNS - 1);
  const double lastY = L::DOSE_ORIGIN_Y + L::DOSE_PIXEL_SPACING * (L::DOSE_ROWS - 1);
  const double lastZ = L::DOSE_ORIGIN_Z + L::DOSE_FRAME_SPACING * (L::DOSE_FRAMES - 1);
  const double ctLast = L::CT_ORIGIN_X + L::CT_PIXEL_SPACING * (L::CT_COLUMNS - 1);
  EXPECT_GT(L::DOSE_ORIGIN_X, L::CT_ORIGIN_X);
  EXPECT_LT(lastX, ctLast);
  EXPECT_GT(L::DOSE_ORIGIN_Y, L::CT_ORIGIN_Y);
  EXPECT_LT(lastY, ctLast);
  EXPECT_GT(L::DOSE_ORIGIN_Z, L::CT_LOWEST_Z);
  // Slice 1 is the top of the CT, because z falls with the instance number.
  EXPECT_LT(lastZ, L::GetCtSliceZ(1));
  std::vector<std::pair<std::string, std::vector<Point3D>>> ptv;
  GetContours(ptv, KraleDemo::DemoStructure_Ptv);
  for (const auto& contour : ptv)
  {
    for (const Point3D& p : contour.second)
    {
      // The comparisons are strict, so a contour point on the outermost dose positions fails too.
      // Inside them, a point has dose values on both sides along all three axes.
      EXPECT_TRUE(p.x > L::DOSE_ORIGIN_X && p.x < lastX && p.y > L::DOSE_ORIGIN_Y && p.y < lastY &&
                  p.z > L::DOSE_ORIGIN_Z && p.z < lastZ);
    }
  }
}

TEST_F(DemoStudyGeneratorTest, DoseIsHighestAtTheTumourAndZeroOutsideTheBody)
{
  DcmDataset& rd = Dataset(L::DOSE_FILE);
  const Uint16* words = nullptr;
  unsigned long count = 0;
  ASSERT_TRUE(rd.findAndGetUint16Array(DCM_PixelData, words, &count).good());
  // Two words per dose value, since DCMTK hands out this pixel data as 16-bit words.
  ASSERT_EQ(2ul * L::DOSE_ROWS * L::DOSE_COLUMNS * L::DOSE_FRAMES, count);

  auto value = [&](size_t index)
  {
    // Puts a value together with the low word first: 0x5678 followed by 0x1234 becomes 0x12345678.
    // The casts come before the shift so that it works on unsigned 32-bit numbers.
    return static_cast<uint32_t>(words[2 * index]) |
           (static_cast<uint32_t>(words[2 * index + 1]) << 16);
  };
  size_t maxIndex = 0;
  for (size_t i = 0; i < count / 2; i++)
  {
    // Among equal maxima the first one is kept.
    if (value(i) > value(maxIndex))
    {
      maxIndex = i;
    }
  }
  const double maxDose = value(maxIndex) * L::DOSE_GRID_SCALING;
  EXPECT_GE(maxDose, 60.0);
  EXPECT_LE(maxDose, 70.0);
  // Above this limit the top bit is set, and a reader that takes the value as signed would see a
  // negative dose.
  EXPECT_GT(value(maxIndex), 2147483647u) << "exercises readers that take 32-bit dose as signed";

  const size_t frameSize = static_cast<size_t>(L::DOSE_ROWS) * L::DOSE_COLUMNS;
  // Values are stored by column, then row, then frame. On a small grid of 4 columns and 3 rows,
  // index 18 is frame 1 (18 / 12), row 1 (the remaining 6 / 4) and column 2 (18 % 4).
  const double x = L::DOSE_ORIGIN_X + L::DOSE_PIXEL_SPACING * (maxIndex % L::DOSE_COLUMNS);
  const double y =
      L::DOSE_ORIGIN_Y + L::DOSE_PIXEL_SPACING * ((maxIndex % frameSize) / L::DOSE_COLUMNS);
  const double z = L::DOSE_ORIGIN_Z + L::DOSE_FRAME_SPACING * (maxIndex / frameSize);
  const double distance = std::sqrt((x - L::TUMOUR_CENTRE_X) * (x - L::TUMOUR_CENTRE_X) +
                                    (y - L::TUMOUR_CENTRE_Y) * (y - L::TUMOUR_CENTRE_Y) +
                                    (z - L::TUMOUR_CENTRE_Z) * (z - L::TUMOUR_CENTRE_Z));
  // The limit is 15 mm and not zero because the maximum can lie only on a grid point, and the dose
  // need not peak exactly at the centre.
  EXPECT_LT(distance, 15.0) << "maximum at " << x << ", " << y << ", " << z;

  EXPECT_EQ(0u, value(0)) << "the grid's corner is air";
  // The last value of the last frame is the opposite corner of the grid.
  EXPECT_EQ(0u, value(count / 2 - 1));

  // Far from the target (here 60 mm along +z from the isocentre) the dose has fallen off.
  const size_t frame =
      static_cast<size_t>(std::lround((L::TUMOUR_CENTRE_Z + 60 - L::DOSE_ORIGIN_Z) / 3));
  const size_t column =
      static_cast<size_t>(std::lround((L::TUMOUR_CENTRE_X - L::DOSE_ORIGIN_X) / 3));
  const size_t row = static_cast<size_t>(std::lround((L::TUMOUR_CENTRE_Y - L::DOSE_ORIGIN_Y) / 3));
  // The nearest grid point is used: along z, (35 + 60 + 43.5) / 3 = 46.17 gives frame 46.
  EXPECT_LT(value(frame * frameSize + row * L::DOSE_COLUMNS + column) * L::DOSE_GRID_SCALING,
            0.15 * maxDose);
}

TEST_F(DemoStudyGeneratorTest, DcmtkRtModuleReadsTheObjectsWithoutComplaint)
{
  // The logger shares ownership through this pointer, so the appender outlives the logger's use of
  // it and the reference below stays valid to the end of the test.
  dcmtk::log4cplus::SharedAppenderPtr appender(new CollectingAppender);
  CollectingAppender& collector = dynamic_cast<CollectingAppender&>(*appender);
  // Has to be attached before the objects are read, as messages logged earlier would be lost.
  dcmtk::log4cplus::Logger::getInstance("dcmtk.dcmrt").addAppender(appender);

  DRTStructureSetIOD structureSet;
  EXPECT_TRUE(structureSet.read(Dataset(L::STRUCTURE_SET_FILE)).good());
  EXPECT_TRUE(structureSet.isValid());
  DRTDoseIOD dose;
  EXPECT_TRUE(dose.read(Dataset(L::DOSE_FILE)).good());
  EXPECT_TRUE(dose.isValid());

  // The text after the check is evaluated just when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(collector.messages.empty()) << collector.messages.front();

  // The same check does complain about a dose without its units.
  DcmDataset withoutUnits(Dataset(L::DOSE_FILE));
  // Works on a copy, because the loaded dose is shared with the other tests. remove hands the
  // detached element to the caller, who deletes it.
  delete withoutUnits.remove(DCM_DoseUnits);
  DRTDoseIOD broken;
  // The result of read is ignored on purpose here; what counts is the message that it logs.
  broken.read(withoutUnits);
  // Detached before the assertions, so a failure below cannot leave the appender on the logger for
  // later tests.
  dcmtk::log4cplus::Logger::getInstance("dcmtk.dcmrt").removeAppender(appender);
  // Shows that the collector works at all. Without this, the empty list above could also mean that
  // no message ever reached it.
  ASSERT_FALSE(collector.messages.empty());
  EXPECT_NE(std::string::npos, collector.messages.front().find("DoseUnits"))
      << collector.messages.front();
}

TEST_F(DemoStudyGeneratorTest, CtCarriesTheAttributesOfItsModules)
{
  // Type 1 (present with a value) and Type 2 (present) attributes of the CT Image IOD's modules.
  const DcmTagKey type1[] = {DCM_SOPClassUID,
                             DCM_SOPInstanceUID,
                             DCM_StudyInstanceUID,
                             DCM_Modality,
                             DCM_SeriesInstanceUID,
                             DCM_FrameOfReferenceUID,
                             DCM_ImageType,
                             DCM_SamplesPerPixel,
                             DCM_PhotometricInterpretation,
                             DCM_Rows,
                             DCM_Columns,
                             DCM_BitsAllocated,
                             DCM_BitsStored,
                             DCM_HighBit,
                             DCM_PixelRepresentation,
                             DCM_RescaleIntercept,
                             DCM_RescaleSlope,
                             DCM_PixelSpacing,
                             DCM_ImageOrientationPatient,
                             DCM_ImagePositionPatient,
                             DCM_PixelData};
  const DcmTagKey type2[] = {DCM_PatientName,
                             DCM_PatientID,
                             DCM_PatientBirthDate,
                             DCM_PatientSex,
                             DCM_StudyDate,
                             DCM_StudyTime,
                             DCM_ReferringPhysicianName,
                             DCM_StudyID,
                             DCM_AccessionNumber,
                             DCM_SeriesNumber,
                             DCM_Manufacturer,
                             DCM_InstanceNumber,
                             DCM_PositionReferenceIndicator,
                             DCM_KVP,
                             DCM_AcquisitionNumber,
                             DCM_SliceThickness,
                             DCM_PatientPosition};
  // A sample of slices 17 apart, starting with instances 1, 18 and 35, is enough because the
  // attributes checked here are expected in every slice alike.
  for (unsigned n = 1; n <= L::CT_SLICES; n += 17)
  {
    DcmDataset& ct = Dataset(L::GetCtFileName(n));
    for (const DcmTagKey& tag : type1)
    {
      DcmElement* element = nullptr;
      // A Type 1 attribute that is present but empty has length 0 and fails.
      EXPECT_TRUE(ct.findAndGetElement(tag, element).good() && element->getLength() > 0)
          << tag.toString().c_str();
    }
    for (const DcmTagKey& tag : type2)
    {
      // An empty value is allowed here, so presence alone is tested.
      EXPECT_TRUE(ct.tagExists(tag)) << tag.toString().c_str();
    }
  }
}

TEST_F(DemoStudyGeneratorTest, TwoRunsOfTheProgramWriteTheSameBytes)
{
  const fs::path other = fs::temp_directory_path() / fs::unique_path("krale-demo-%%%%-%%%%");
  // Runs the built program with three threads, while the fixture called the generator directly.
  // Equal files therefore also mean that neither the way it is started nor the number of threads
  // affects the output. The quotes keep paths with spaces in one piece.
  const std::string command = std::string("'") + KRALE_DEMO_GENERATOR + "' --threads 3 '" +
                              other.string() + "' 2>/dev/null";
  ASSERT_EQ(0, std::system(command.c_str()));

  size_t compared = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
  {
    const fs::path twin = other / entry.path().filename();
    ASSERT_TRUE(fs::exists(twin)) << twin;
    // Compared inside EXPECT_TRUE so that a difference reports the file name and does not print
    // the binary contents of both files.
    EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(twin)) << entry.path().filename();
    compared++;
  }
  // Makes sure that the loop covered the full study and not an empty folder.
  EXPECT_EQ(L::CT_SLICES + 2, compared);
  fs::remove_all(other);
}

TEST(DemoStudyGeneratorProgram, RejectsBadCommandLines)
{
  const std::string program = std::string("'") + KRALE_DEMO_GENERATOR + "'";
  // In this order: no folder, an unknown option, two folders, and an option without its value.
  const char* const arguments[] = {"", " --unknown /tmp/x", " a b", " --threads"};
  for (const char* a : arguments)
  {
    const int status = std::system((program + a + " >/dev/null 2>&1").c_str());
    // std::system returns a wait status and not the exit code. The code can be read from it just
    // when the program ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status)) << a;
  }
}

TEST(DemoStudyGeneratorProgram, ReportsAnUnwritableFolder)
{
  const std::string command =
      std::string("'") + KRALE_DEMO_GENERATOR + "' /proc/krale-demo >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The command line itself is valid, so the program must report 1 for the failed run and not the
  // 2 used for bad arguments. Linux does not let a program create folders under /proc.
  EXPECT_EQ(1, WEXITSTATUS(status));
}

TEST(DemoStudyGeneratorSummary, IsJsonNamingTheLayoutsValues)
{
  std::ostringstream summary;
  KraleDemo::DemoStudyGenerator::PrintSummary(summary);
  const std::string text = summary.str();
  EXPECT_NE(std::string::npos,
            text.find("\"StudyInstanceUID\": \"" + L::GetStudyInstanceUid() + "\""));
  EXPECT_NE(std::string::npos, text.find(L::GetCtSopInstanceUid(120)));
  EXPECT_NE(std::string::npos, text.find("\"Frames\": 51"));
  EXPECT_EQ('{', text.front());
  // The closing brace is followed by a single line break, so the output ends as a complete line.
  EXPECT_EQ("}\n", text.substr(text.size() - 2));

  // Numbers read back as the values of the files, not rounded to six digits (0.898438).
  std::smatch match;
  // The match refers to characters inside text, so text has to be a named string that stays
  // unchanged while the match is read.
  ASSERT_TRUE(std::regex_search(text, match, std::regex("\"PixelSpacing\": ([0-9.]+)")));
  // Exact equality is the point of this check: the printed digits must be enough to give back the
  // same double.
  EXPECT_EQ(L::CT_PIXEL_SPACING, std::stod(match[1].str()));
  ASSERT_TRUE(
      std::regex_search(text, match, std::regex("\"InstanceNumber\": 7,[^}]*\"Z\": ([-0-9.]+)")));
  // The pattern may not cross a closing brace, so the Z found belongs to the same entry as
  // instance 7, at 147.5 - 2.5 * 6 = 132.5.
  EXPECT_EQ(L::GetCtSliceZ(7), std::stod(match[1].str()));
}
