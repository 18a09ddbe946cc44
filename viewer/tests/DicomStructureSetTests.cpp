// Structure sets: parsing and its failures, the slices the contours are placed on, the
// estimated normal and thickness, and the cuts along and across the contour planes.
#include "Volumes/DicomStructureSet.h"

#include "Geometry/VectorMath.h"
#include "Loaders/FullVelkoraDataset.h"

#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "support/StructureSetTags.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace VelkoraKrale;
using namespace VelkoraKrale::TestSupport;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The sine and cosine of 45 degrees, so that the axes of an oblique plane keep unit length.
  const double Diagonal = std::sqrt(0.5);

  // Passes the tags through their text form, so the test covers the JSON reading too. Parsing
  // errors are left to propagate, which GetRaisedCode() depends on.
  std::unique_ptr<DicomStructureSet> Load(const Json::Value& tags)
  {
    return std::make_unique<DicomStructureSet>(FullVelkoraDataset(ToText(tags)));
  }

  PlaneGeometry Axial(double z)
  {
    return PlaneGeometry(Vector(-100, -100, z), Vector(1, 0, 0), Vector(0, 1, 0));
  }

  // The views' coronal plane at height y: axis X along the patient's X, axis Y towards the feet.
  PlaneGeometry Coronal(double y)
  {
    // With axis Y at (0, 0, -1) the scene Y of a cut is -z, so a slab from z = 1.5 to 4.5 appears
    // between -4.5 and -1.5.
    return PlaneGeometry(Vector(-100, y, 50), Vector(1, 0, 0), Vector(0, 0, -1));
  }

  // Here scene X is the patient's y and scene Y is -z, so the expected outlines of sagittal cuts
  // list y first.
  PlaneGeometry Sagittal(double x)
  {
    return PlaneGeometry(Vector(x, -100, 50), Vector(0, 1, 0), Vector(0, 0, -1));
  }

  typedef std::vector<std::pair<double, double>> Points;

  // `expected` is the return value of CutStructure(). It tells whether the plane has a usable
  // direction, not whether anything was hit: a parallel plane beyond the contours returns true
  // with an empty list, an oblique one returns false.
  std::vector<Points> Cut(const DicomStructureSet& set, size_t structure,
                          const PlaneGeometry& plane, bool expected = true)
  {
    std::list<DicomStructureSet::Chain> chains;
    EXPECT_EQ(expected, set.CutStructure(chains, structure, plane));
    std::vector<Points> result;
    for (const DicomStructureSet::Chain& chain : chains)
    {
      Points points;
      for (const ScenePoint& p : chain)
      {
        points.emplace_back(p.GetX(), p.GetY());
      }
      result.push_back(points);
    }
    return result;
  }

  class DicomStructureSetTest : public Velkora::TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST_F(DicomStructureSetTest, NamesInterpretationsAndColours)
{
  Velkora::Logging::EnableInfoLevel(true);
  // The channels are clamped to 0..255, so 300 becomes 255 and -5 becomes 0. Fractions are cut
  // off, not rounded: 12.9 gives 12 and 254.99 gives 254. Anything that does not yield three
  // numbers falls back to red.
  Json::Value tags = StructureSet({{"Body", "300\\-5\\128", {}},
                                   {"PTV", "0\\255", {}},
                                   {"Lung", "12.9\\ 40 \\254.99", {}},
                                   {"Cord", "", {}},
                                   {"Heart", "a\\b\\c", {}}});
  // One structure loses its interpretation and another its name. Both must stay in the list with
  // placeholder texts, so that the indices of the others do not shift.
  tags["3006,0080"]["Value"][1].removeMember("3006,00a4");
  tags["3006,0020"]["Value"][3].removeMember("3006,0026");

  const auto set = Load(tags);
  ASSERT_EQ(5u, set->GetStructuresCount());
  struct Expected
  {
    const char* name;
    const char* interpretation;
    int red, green, blue;
  };
  const Expected expected[] = {{"Body", "ORGAN", 255, 0, 128},
                               {"PTV", "No interpretation", 255, 0, 0}, // two values: red
                               {"Lung", "ORGAN", 12, 40, 254},
                               {"No name", "ORGAN", 255, 0, 0},
                               {"Heart", "ORGAN", 255, 0, 0}};
  for (size_t i = 0; i < 5; i++)
  {
    EXPECT_EQ(expected[i].name, set->GetStructureName(i));
    EXPECT_EQ(expected[i].interpretation, set->GetStructureInterpretation(i));
    uint8_t r = 0, g = 0, b = 0;
    set->GetStructureColor(r, g, b, i);
    EXPECT_EQ(expected[i].red, r) << i;
    EXPECT_EQ(expected[i].green, g) << i;
    EXPECT_EQ(expected[i].blue, b) << i;
  }
  EXPECT_NE(std::string::npos, error_.str().find("Parsing error for vector \"a\\b\\c\""));
  EXPECT_NE(
      std::string::npos,
      info_.str().find("New RT structure: \"Body\" with interpretation \"ORGAN\" containing 0 "
                       "slices (color: 255,0,128)"));
  // Five structures have the indices 0 to 4, so 5 is the first one out of range.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { set->GetStructureName(5); }));
}

TEST_F(DicomStructureSetTest, SequencesOfOneLengthAreMatchedByPosition)
{
  // The ROI numbers say otherwise, but items of one length go by position.
  Json::Value tags = StructureSet({{"Body", "", {}}, {"PTV", "", {}}});
  // The numbers are crossed on purpose: matching by number would put PTV first. With sequences of
  // equal length the position decides, so item 0 keeps the name "Body".
  tags["3006,0020"]["Value"][0]["3006,0022"]["Value"] = "2";
  tags["3006,0020"]["Value"][1]["3006,0022"]["Value"] = "1";
  tags["3006,0080"]["Value"][1]["3006,00a4"]["Value"] = "PTV";
  const auto set = Load(tags);
  EXPECT_EQ("Body", set->GetStructureName(0));
  EXPECT_EQ("PTV", set->GetStructureName(1));
  EXPECT_EQ("PTV", set->GetStructureInterpretation(1));
}

TEST_F(DicomStructureSetTest, AnRoiWithoutContoursLeftOutIsMatchedByNumber)
{
  // A point of interest first among the ROIs, absent from the ROI Contour Sequence.
  Json::Value tags = StructureSet(
      {{"POI", "", {}}, {"Sphere", "0\\255\\0", {Contour("1.2.3", AxialSquare(0, 0, 5, 0))}}});
  tags["3006,0080"]["Value"][0]["3006,00a4"]["Value"] = "MARKER";
  // A reference into `tags`, so the edits below and those further down change what the next
  // Load(tags) reads. Moving the second item to the front leaves one contour item for two ROIs,
  // which makes a match by position impossible.
  Json::Value& contours = tags["3006,0039"]["Value"];
  contours[0] = contours[1];
  contours.resize(1);

  const auto set = Load(tags);
  ASSERT_EQ(1u, set->GetStructuresCount());
  // By position this would have been "POI" with the interpretation "MARKER". The number stored in
  // the contour item finds the right entries in both other sequences.
  EXPECT_EQ("Sphere", set->GetStructureName(0));
  EXPECT_EQ("ORGAN", set->GetStructureInterpretation(0));
  uint8_t r = 0, g = 0, b = 0;
  set->GetStructureColor(r, g, b, 0);
  EXPECT_EQ(255, g);

  // A number that no ROI has: the contours stay, without a name.
  contours[0]["3006,0084"]["Value"] = "7";
  EXPECT_EQ("No name", Load(tags)->GetStructureName(0));
  EXPECT_EQ("No interpretation", Load(tags)->GetStructureInterpretation(0));
  // With sequences of different lengths the number is the remaining link. Once it is gone there is
  // no way to tell which ROI the contours belong to, so the set is refused instead of guessed at.
  contours[0].removeMember("3006,0084");
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat, GetRaisedCode([&] { Load(tags); }));
}

TEST_F(DicomStructureSetTest, MalformedStructureSetsAreRefused)
{
  struct Case
  {
    const char* what;
    // Applied to a well-formed set, so that one defect at a time is present and the error code can
    // be traced to it.
    std::function<void(Json::Value&)> damage;
    Velkora::ErrorCode expected;
  };
  const Case cases[] = {
      {"sequences of different lengths, no ROI numbers",
       [](Json::Value& t)
       {
         t["3006,0020"]["Value"].resize(1);
         t["3006,0039"]["Value"][0].removeMember("3006,0084");
       },
       Velkora::ErrorCode_BadFileFormat},
      {"no RT ROI observations", [](Json::Value& t) { t.removeMember("3006,0080"); },
       Velkora::ErrorCode_BadFileFormat},
      {"no ROI contour sequence", [](Json::Value& t) { t.removeMember("3006,0039"); },
       Velkora::ErrorCode_BadFileFormat},
      {"a point count that is not a number",
       [](Json::Value& t)
       { t["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0046"]["Value"] = "four"; },
       Velkora::ErrorCode_BadFileFormat},
      {"no point count",
       [](Json::Value& t)
       { t["3006,0039"]["Value"][0]["3006,0040"]["Value"][0].removeMember("3006,0046"); },
       Velkora::ErrorCode_BadFileFormat},
      {"a coordinate count not divisible by 3",
       [](Json::Value& t)
       {
         // Seven values leave one over after two full points.
         t["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0050"]["Value"] =
             "0\\0\\0\\1\\1\\1\\2";
       },
       Velkora::ErrorCode_BadFileFormat},
      {"contour data that is not numbers",
       [](Json::Value& t)
       {
         // Twelve values, as many as four points need, so the count is right and the failure comes
         // from the "x" alone.
         t["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0050"]["Value"] =
             "0\\0\\x\\1\\1\\1\\2\\2\\2\\3\\3\\3";
       },
       Velkora::ErrorCode_BadFileFormat},
      {"two contour images",
       [](Json::Value& t)
       {
         // The first image is appended again. A contour tied to two images is well formed but not
         // supported, hence NotImplemented and not BadFileFormat.
         Json::Value& images =
             t["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0016"]["Value"];
         images.append(images[0]);
       },
       Velkora::ErrorCode_NotImplemented},
      {"twice one name",
       [](Json::Value& t) { t["3006,0020"]["Value"][1]["3006,0026"]["Value"] = "Body"; },
       Velkora::ErrorCode_BadFileFormat},
  };
  for (const Case& c : cases)
  {
    // Built anew for each case: the damage is done in place and would otherwise carry over to the
    // next one.
    Json::Value tags =
        StructureSet({{"Body", "", {Contour("1.2.3", AxialSquare(0, 0, 5, 0))}}, {"PTV", "", {}}});
    c.damage(tags);
    EXPECT_EQ(c.expected, GetRaisedCode([&] { Load(tags); })) << c.what;
  }
  // The error stream is not cleared inside the loop, so the message of the case with two images
  // can be looked up here.
  EXPECT_NE(
      std::string::npos,
      error_.str().find("The ContourImageSequence sequence (tag 3006,0016) must be present and "
                        "contain one entry."));

  // Names must be unique because they are used to select structures, as the loader's visibility
  // list does. The details of the exception give the name in question.
  Json::Value tags = StructureSet({{"Body", "", {}}, {"Body", "", {}}});
  try
  {
    Load(tags);
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_STREQ("RT-STRUCT with twice the same name for a structure: Body", e.GetDetails());
  }
}

TEST_F(DicomStructureSetTest, ContoursKeptSkippedAndReferenced)
{
  // A contour of type POINT encloses no area. It is skipped with a warning before its reference is
  // recorded, so 1.2.9 is absent from the instances below and Body counts two slices, not three.
  Json::Value point = Contour("1.2.9", {1, 2, 3});
  point["3006,0042"]["Value"] = "POINT";
  // A UID made of a space is stripped to nothing. The contour is kept, and the error gives the
  // full path to the tag, with [2] for the third structure.
  Json::Value unreferenced = Contour(" ", AxialSquare(0, 0, 5, 3));
  Velkora::Logging::EnableInfoLevel(true);
  const auto set = Load(StructureSet({{"Body",
                                       "",
                                       {Contour("1.2.3", AxialSquare(0, 0, 5, 0)), point,
                                        Contour("1.2.3", AxialSquare(9, 0, 1, 0))}},
                                      {"Empty", "", {}},
                                      {"Marker", "", {unreferenced}}}));
  EXPECT_NE(std::string::npos, warning_.str().find("Ignoring contour with geometry type: POINT"));
  EXPECT_NE(
      std::string::npos,
      error_.str().find("WARNING. The following Dicom tag (Referenced SOP Instance UID) contains "
                        "an empty value : // (3006,0039)[2] / (0x3006, 0x0040)[0] / (0x3006, "
                        "0x0016)[0] / (0x0008, 0x1155)"));
  EXPECT_NE(std::string::npos,
            info_.str().find("\"Body\" with interpretation \"ORGAN\" containing 2 slices"));

  std::set<std::string> instances;
  set->ListReferencedInstances(instances);
  // Two contours on 1.2.3 give one entry. The empty UID is listed as well, so a caller that
  // requests instances has to leave it out, as the loader does.
  EXPECT_EQ((std::set<std::string>{"", "1.2.3"}), instances);
}

TEST_F(DicomStructureSetTest, ContoursWithoutContourImageSequenceArePlacedByTheirPoints)
{
  // As several planning systems write them: no Contour Image Sequence at all, or an empty one.
  std::vector<Json::Value> contours;
  for (int k = 0; k < 3; k++)
  {
    contours.push_back(Contour("", AxialSquare(0, 0, 5, 3.0 * k)));
    // The first two contours have no sequence and the third gets an empty one. All three count as
    // unreferenced, and a single warning gives their number, where an empty UID would be reported
    // as an error for its contour.
    contours.back().removeMember("3006,0016");
  }
  contours[2]["3006,0016"] = SequenceTag({});
  const auto set = Load(StructureSet({{"Body", "", contours}}));

  EXPECT_EQ("", error_.str()) << "no complaint about each contour";
  EXPECT_NE(std::string::npos,
            warning_.str().find("3 contours of this RT-STRUCT have no ContourImageSequence "
                                "(3006,0016): they are placed by their own points"));
  std::set<std::string> instances;
  set->ListReferencedInstances(instances);
  EXPECT_EQ((std::set<std::string>{""}), instances);
  EXPECT_DOUBLE_EQ(3, set->GetEstimatedSliceThickness());
  EXPECT_EQ(1u, Cut(*set, 0, Axial(3)).size());
  // The heights 0, 3 and 6 give a thickness of 3, so a contour reaches 1.5 mm. The plane at 6.4 is
  // 0.4 from the last one and cuts it, while 7.6 is 1.6 away and misses.
  EXPECT_EQ(1u, Cut(*set, 0, Axial(6.4)).size());
  EXPECT_EQ(0u, Cut(*set, 0, Axial(7.6)).size());
}

TEST_F(DicomStructureSetTest, ReferencedSlicesComeFromOneSeriesAndAreParallel)
{
  auto set = Load(StructureSet({{"Body", "", {Contour("1.2.3", AxialSquare(0, 0, 5, 0))}}}));
  // No slice is known yet, so this normal is estimated from the points. The first referenced slice
  // then takes over: `flipped` has its X axis reversed, and its normal is (0, 0, -1).
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 1), set->GetNormal()));

  const PlaneGeometry flipped(Vector(0, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0));
  set->AddReferencedSlice("1.2.3", "series", flipped, 2);
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, -1), set->GetNormal()));

  // An instance can be registered once. The refused calls below use new UIDs, so that this rule
  // does not hide the one under test.
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { set->AddReferencedSlice("1.2.3", "series", flipped, 2); }));
  EXPECT_NE(
      std::string::npos,
      error_.str().find("DicomStructureSet::AddReferencedSlice(): (referencedSlices_.find("
                        "sopInstanceUid) != referencedSlices_.end()). sopInstanceUid = 1.2.3"));
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
            GetRaisedCode([&] { set->AddReferencedSlice("1.2.4", "other", flipped, 2); }));
  EXPECT_NE(std::string::npos,
            error_.str().find("This RT-STRUCT refers to several different series"));
  // Axial(3) faces +z while the registered slice faces -z. Opposite normals are refused as not
  // parallel, so slices must agree in direction and not merely in orientation of the plane.
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
            GetRaisedCode([&] { set->AddReferencedSlice("1.2.5", "series", Axial(3), 2); }));
  EXPECT_NE(std::string::npos, error_.str().find("The slices in this RT-STRUCT are not parallel"));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { set->AddReferencedSlice("1.2.6", "series", flipped, -1); }));
}

TEST_F(DicomStructureSetTest, ReferencedSliceFromTheTagsOfACtInstance)
{
  struct Case
  {
    const char* thickness; // null: absent
    double expected;
  };
  // The first number counts, so "3\4" gives 3. An absent, empty or unreadable thickness becomes 1
  // instead of an error.
  const Case cases[] = {{"2.5", 2.5}, {"3\\4", 3}, {nullptr, 1}, {"", 1}, {"thick", 1}};
  for (const Case& c : cases)
  {
    // A contour 1.2 mm above its slice: on it within half of 2.5 or 3 mm, its points off the
    // slice within 0.5 mm. The contour is drawn on its slice's plane either way.
    auto set = Load(StructureSet({{"Body", "", {Contour("1.2.3", AxialSquare(0, 0, 5, 1.2))}}}));
    Velkora::DicomMap tags;
    tags.SetValue(Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.2.3", false);
    tags.SetValue(Velkora::DICOM_TAG_SERIES_INSTANCE_UID, "series", false);
    tags.SetValue(Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, "-100\\-100\\0", false);
    tags.SetValue(Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0\\0\\1\\0", false);
    if (c.thickness != nullptr)
    {
      tags.SetValue(Velkora::DICOM_TAG_SLICE_THICKNESS, c.thickness, false);
    }
    // Emptied before the slice is added, since the warning under test comes from the check of the
    // contour's points against that slice.
    warning_.str("");
    set->AddReferencedSlice(tags);
    // Half of 2.5 is 1.25 and half of 3 is 1.5, both at least 1.2, so the contour is on its slice.
    // Half of the default 1 is 0.5, so it is off the slice and the warning is due.
    const bool onSlice = c.expected / 2 >= 1.2;
    EXPECT_EQ(1u, Cut(*set, 0, Axial(0)).size()) << c.expected;
    // Just beyond half the thickness, for example at 1.26 for 2.5 mm. The distance is measured
    // from the slice at z = 0: from the points at 1.2 the plane would still be in reach.
    EXPECT_EQ(0u, Cut(*set, 0, Axial(c.expected / 2 + 0.01)).size()) << c.expected;
    EXPECT_EQ(!onSlice, warning_.str().find(
                            "This RT-STRUCT contains a point that is off the slice of "
                            "its instance | magnitude = 1.2 | projectionAlongNormal_ = "
                            "0 | tolerance (sliceThickness_ / 2.0) = 0.5") != std::string::npos)
        << c.expected;
  }

  auto set = Load(StructureSet({{"Body", "", {}}}));
  // These tags name the instance but hold no series, position or orientation, so the contours
  // cannot be placed and the call throws.
  Velkora::DicomMap tags;
  tags.SetValue(Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.2.3", false);
  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
            GetRaisedCode([&] { set->AddReferencedSlice(tags); }));
}

TEST_F(DicomStructureSetTest, CheckReferencedSlicesNamesTheMissingOnes)
{
  auto set = Load(StructureSet(
      {{"Body",
        "",
        {Contour("1.2.3", AxialSquare(0, 0, 5, 0)), Contour("", AxialSquare(0, 0, 5, 3)),
         Contour("1.2.4", AxialSquare(0, 0, 5, 6))}}}));
  set->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
  // Parsing has already complained about the empty UID. Clearing the stream makes sure that the
  // messages below come from the check itself.
  error_.str("");
  set->CheckReferencedSlices();
  EXPECT_NE(
      std::string::npos,
      error_.str().find("DicomStructureSet::CheckReferencedSlices():  missing information about "
                        "referenced instance (sopInstanceUid is empty!)"));
  EXPECT_NE(
      std::string::npos,
      error_.str().find("DicomStructureSet::CheckReferencedSlices():  missing information about "
                        "referenced instance (sopInstanceUid = 1.2.4)"));
  // This instance was registered above, so a report about it would be false.
  EXPECT_EQ(std::string::npos, error_.str().find("1.2.3"));
}

TEST_F(DicomStructureSetTest, EstimatedNormalAndThicknessWithoutSlices)
{
  // Contours on z = 0, 3 and 6, one of them starting with three collinear points.
  std::vector<double> collinearFirst = {0, 0, 3, 1, 0, 3, 2, 0, 3, 2, 2, 3, 0, 2, 3};
  const auto set = Load(StructureSet(
      {{"Body",
        "",
        {Contour("a", AxialSquare(0, 0, 5, 0)), Contour("b", collinearFirst),
         Contour("c", AxialSquare(0, 0, 5, 6)), Contour("d", AxialSquare(20, 0, 5, 6))}}}));
  Vector normal;
  ASSERT_TRUE(set->GetEstimatedNormal(normal));
  EXPECT_TRUE(VectorMath::IsNear(Vector(0, 0, 1), normal)) << normal;
  // Two contours share z = 6. Their distance of 0 must not be taken for the thickness, so the
  // result is the 3 mm between different heights.
  EXPECT_DOUBLE_EQ(3, set->GetEstimatedSliceThickness());

  // On a cutting plane within half the estimated thickness.
  EXPECT_EQ(2u, Cut(*set, 0, Axial(7.4)).size());
  EXPECT_EQ(0u, Cut(*set, 0, Axial(7.6)).size());
}

TEST_F(DicomStructureSetTest, NoEstimateFromCollinearContours)
{
  // Every triple collinear: no direction at all, and no NaN anywhere.
  const auto set =
      Load(StructureSet({{"Line", "", {Contour("a", {0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0})}}}));
  Vector normal;
  EXPECT_FALSE(set->GetEstimatedNormal(normal));
  // With no normal there are no heights to compare, so the thickness falls back to 1. A cut still
  // returns true, as Cut() expects, and simply finds nothing.
  EXPECT_DOUBLE_EQ(1, set->GetEstimatedSliceThickness());
  EXPECT_EQ(0u, Cut(*set, 0, Axial(0)).size()) << "without a slice or an estimate, on no plane";
  EXPECT_EQ(0u, Cut(*set, 0, Coronal(0)).size());
}

TEST_F(DicomStructureSetTest, SagittalContoursGiveASagittalEstimate)
{
  auto sagittalSquare = [](double x)
  { return std::vector<double>{x, 0, 0, x, 4, 0, x, 4, 4, x, 0, 4}; };
  const auto set =
      Load(StructureSet({{"S",
                          "",
                          {Contour("a", sagittalSquare(1)), Contour("b", sagittalSquare(3.5)),
                           Contour("c", sagittalSquare(6))}}}));
  Vector normal;
  ASSERT_TRUE(set->GetEstimatedNormal(normal));
  EXPECT_NEAR(1, std::fabs(normal[0]), 1e-12) << normal;
  EXPECT_DOUBLE_EQ(2.5, set->GetEstimatedSliceThickness());
  EXPECT_TRUE(VectorMath::IsNear(normal, set->GetNormal()))
      << "without a referenced slice, the normal is the estimated one";
}

TEST_F(DicomStructureSetTest, AxialCutGivesTheContoursClosedByTheirFirstPoint)
{
  auto set = Load(StructureSet({{"Body",
                                 "",
                                 {Contour("1.2.3", AxialSquare(10, 20, 5, 0)),
                                  Contour("1.2.4", AxialSquare(10, 20, 5, 3))}}}));
  set->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
  set->AddReferencedSlice("1.2.4", "series", Axial(3), 3);

  // Scene coordinates (axis X . p, axis Y . p), whatever the cutting plane's own origin.
  const std::vector<Points> chains =
      Cut(*set, 0, PlaneGeometry(Vector(50, -7, 0.4), Vector(1, 0, 0), Vector(0, 1, 0)));
  const std::vector<Points> expected = {{{5, 15}, {15, 15}, {15, 25}, {5, 25}, {5, 15}}};
  EXPECT_EQ(expected, chains);

  // The opposite plane (a flipped axial view) sees the same contour, mirrored.
  const std::vector<Points> mirrored =
      Cut(*set, 0, PlaneGeometry(Vector(0, 0, 3), Vector(-1, 0, 0), Vector(0, 1, 0)));
  ASSERT_EQ(1u, mirrored.size());
  // The first corner is (5, 15), and along the reversed X axis 5 becomes -5.
  EXPECT_EQ(std::make_pair(-5.0, 15.0), mirrored[0][0]);

  // 4.6 is 1.6 mm above the last slice, more than half of 3.
  EXPECT_EQ(0u, Cut(*set, 0, Axial(4.6)).size());
}

TEST_F(DicomStructureSetTest, CoronalAndSagittalCutsAreSteppedOutlines)
{
  // A sphere-like structure: ten axial contours 3 mm apart, widest in the middle.
  std::vector<Json::Value> contours;
  for (int k = 0; k < 10; k++)
  {
    const double z = 3.0 * k;
    // The half width grows from 3 at k = 0 to 11 at k = 4 and shrinks to 1 at k = 9. Since
    // neighbours differ, each shared bound leaves a step in the outline, and its height shows up
    // among the vertices.
    const double half = 11 - std::abs(k - 4) * 2; // no two neighbours of one width
    contours.push_back(Contour("ct." + std::to_string(k), AxialSquare(0, 0, half, z)));
  }
  auto set = Load(StructureSet({{"Ball", "", contours}}));
  for (int k = 0; k < 10; k++)
  {
    set->AddReferencedSlice("ct." + std::to_string(k), "series", Axial(3.0 * k), 3);
  }

  // Both planes pass 0.5 mm from the axis, inside even the smallest contour of half width 1, so
  // all ten slabs are hit and none is met exactly on an edge.
  for (const PlaneGeometry& plane : {Coronal(0.5), Sagittal(-0.5)})
  {
    const std::vector<Points> chains = Cut(*set, 0, plane);
    ASSERT_EQ(1u, chains.size()) << "one connected region, one outline";
    const Points& chain = chains[0];
    EXPECT_EQ(chain.front(), chain.back());
    std::set<double> heights;
    for (const auto& p : chain)
    {
      heights.insert(p.second);
    }
    // Scene Y is axis Y . p = -z: the slabs [z - 1.5, z + 1.5] stack into steps 3 mm tall.
    std::set<double> expected;
    // Ten slabs have eleven bounds, from 1.5 down to -28.5. They are multiples of 1.5 and exact in
    // binary, so the sets can be compared without a tolerance.
    for (int k = 0; k <= 10; k++)
    {
      expected.insert(-(3.0 * k - 1.5));
    }
    EXPECT_EQ(expected, heights);
  }

  // Oblique: nothing.
  const PlaneGeometry oblique(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, Diagonal, -Diagonal));
  // The plane is neither parallel to the contours nor perpendicular to them, so the cut is refused
  // by its return value, not just left empty.
  EXPECT_TRUE(Cut(*set, 0, oblique, false).empty());
}

TEST_F(DicomStructureSetTest, AContourCrossingAtAVertexKeepsItsRectangle)
{
  // A diamond whose left and right corners lie exactly on the coronal plane y = 0.
  const std::vector<double> diamond = {-5, 0, 0, 0, -5, 0, 5, 0, 0, 0, 5, 0};
  auto set = Load(StructureSet({{"D", "", {Contour("1.2.3", diamond)}}}));
  set->AddReferencedSlice("1.2.3", "series", Axial(0), 2);
  const std::vector<Points> chains = Cut(*set, 0, Coronal(0));
  const std::vector<Points> expected = {{{5, -1}, {-5, -1}, {-5, 1}, {5, 1}, {5, -1}}};
  EXPECT_EQ(expected, chains);
}

namespace
{
  // The outline of one rectangle, as the union of rectangles traces it.
  Points Outline(double x1, double y1, double x2, double y2)
  {
    // Begins at (x2, y1) and repeats that point at the end. Chains are compared point by point, so
    // the starting corner and the direction have to match the tracing code as well as the shape.
    return {{x2, y1}, {x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
  }

  // A planar contour at z = 0 from (x, y) pairs.
  std::vector<double> AxialContour(const Points& points)
  {
    std::vector<double> coordinates;
    for (const auto& p : points)
    {
      coordinates.insert(coordinates.end(), {p.first, p.second, 0});
    }
    return coordinates;
  }
} // namespace

TEST_F(DicomStructureSetTest, NeighbouringSlicesLeaveNoSliverBetweenTheirSlabs)
{
  // Slice positions as a CT writes them: the bound two neighbours share, computed from each
  // one's position and half its thickness, differs in its last bits for some of these pairs.
  const std::vector<std::pair<double, double>> positions = {
      {0, 3}, {-64.4, -61.4}, {-16.4, -13.4}, {-4.4, -1.4}, {1.6, 4.6}, {13.6, 16.6}, {61.6, 64.6}};
  for (const auto& z : positions)
  {
    auto set = Load(StructureSet({{"Body",
                                   "",
                                   {Contour("ct.1", AxialSquare(0, 0, 20, z.first)),
                                    Contour("ct.2", AxialSquare(0, 0, 20, z.second))}}}));
    set->AddReferencedSlice("ct.1", "series", Axial(z.first), 3);
    set->AddReferencedSlice("ct.2", "series", Axial(z.second), 3);
    for (const PlaneGeometry& plane : {Coronal(0.5), Sagittal(-0.5)})
    {
      const std::vector<Points> chains = Cut(*set, 0, plane);
      // A gap, however thin, would split the region into two outlines.
      ASSERT_EQ(1u, chains.size()) << "z = " << z.first << " and " << z.second;
      // Four corners and the repeated first one. A slight overlap or a leftover vertex at the
      // shared bound would add points.
      EXPECT_EQ(5u, chains[0].size()) << "one box two slices tall, z = " << z.first;
    }
  }
}

TEST_F(DicomStructureSetTest, SlicesThinnerThanTheirSpacingStillStackIntoOneOutline)
{
  // 1 mm thick CT slices 5 mm apart: each slab stands for the whole step, not 1 mm with gaps.
  std::vector<Json::Value> contours;
  for (int k = 0; k < 3; k++)
  {
    contours.push_back(Contour("ct." + std::to_string(k), AxialSquare(0, 0, 10, 5.0 * k)));
  }
  auto set = Load(StructureSet({{"Body", "", contours}}));
  for (int k = 0; k < 3; k++)
  {
    // The thickness passed is 1, but the neighbours are 5 mm away, so each slab has to reach 2.5
    // mm up and down to meet the next.
    set->AddReferencedSlice("ct." + std::to_string(k), "series", Axial(5.0 * k), 1);
  }
  for (const PlaneGeometry& plane : {Coronal(0.5), Sagittal(-0.5)})
  {
    const std::vector<Points> chains = Cut(*set, 0, plane);
    ASSERT_EQ(1u, chains.size());
    std::set<double> heights;
    for (const auto& p : chains[0])
    {
      heights.insert(p.second);
    }
    // The slabs around 0, 5 and 10 run together from -2.5 to 12.5, which is 2.5 to -12.5 in scene
    // Y. The widths are equal, so no vertex is left at the inner bounds.
    EXPECT_EQ(std::set<double>({2.5, -12.5}), heights);
  }
}

TEST_F(DicomStructureSetTest, ACutAcrossAConcaveContourFollowsItsInside)
{
  // A U open towards +y, its arms at x in [-10, -5] and [5, 10], its base at y in [-10, -5].
  const Points u = {{-10, -10}, {10, -10}, {10, 10}, {5, 10},
                    {5, -5},    {-5, -5},  {-5, 10}, {-10, 10}};
  // The same U lying on its side, open towards +x.
  const Points sideways = {{-10, -10}, {10, -10}, {10, -5}, {-5, -5},
                           {-5, 5},    {10, 5},   {10, 10}, {-10, 10}};
  // A square with a square hole, joined to the outside by a slit along x = 0 (a keyhole).
  const Points keyhole = {{0, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}, {0, -10},
                          {0, -5},  {-5, -5},  {-5, 5},  {5, 5},    {5, -5},    {0, -5}};
  // A square with a notch from the top whose tip (0, 0) lies on the plane y = 0.
  const Points notched = {{-10, -10}, {10, -10}, {10, 10}, {0, 0}, {-10, 10}};
  // A square with a notch from the bottom, its tip on y = 0.
  const Points notchedBelow = {{-10, -10}, {0, 0}, {10, -10}, {10, 10}, {-10, 10}};

  struct Case
  {
    const char* what;
    Points contour;
    PlaneGeometry plane;
    std::vector<Points> expected; // the slab is z in [-1.5, 1.5]: scene Y in [-1.5, 1.5]
  };
  // Crossings are sorted and taken in pairs, and the inside lies between the two of a pair. The U
  // at y = 0 is crossed at -10, -5, 5 and 10, giving [-10, -5] and [5, 10]. Through the slit of
  // the keyhole x = 0 is crossed twice, so [-10, 0] and [0, 10] join into one outline. A notch tip
  // on the plane must not split the width either.
  const std::vector<Case> cases = {
      {"U across its arms",
       u,
       Coronal(0),
       {Outline(-10, -1.5, -5, 1.5), Outline(5, -1.5, 10, 1.5)}},
      {"U through its base", u, Coronal(-7.5), {Outline(-10, -1.5, 10, 1.5)}},
      {"U along one arm", u, Sagittal(7.5), {Outline(-10, -1.5, 10, 1.5)}},
      {"sideways U across its arms",
       sideways,
       Sagittal(0),
       {Outline(-10, -1.5, -5, 1.5), Outline(5, -1.5, 10, 1.5)}},
      {"keyhole through its hole",
       keyhole,
       Coronal(0),
       {Outline(-10, -1.5, -5, 1.5), Outline(5, -1.5, 10, 1.5)}},
      {"keyhole through its slit", keyhole, Coronal(-7.5), {Outline(-10, -1.5, 10, 1.5)}},
      {"notch whose tip touches the plane", notched, Coronal(0), {Outline(-10, -1.5, 10, 1.5)}},
      {"notch cut below its tip",
       notched,
       Coronal(5),
       {Outline(-10, -1.5, -5, 1.5), Outline(5, -1.5, 10, 1.5)}},
      {"notch from below whose tip touches the plane",
       notchedBelow,
       Coronal(0),
       {Outline(-10, -1.5, 10, 1.5)}},
      // Oblique edges: the crossing lies where the edge meets the plane, not at its ends.
      {"diamond off its corners",
       {{-10, 0}, {0, -10}, {10, 0}, {0, 10}},
       Coronal(5),
       {Outline(-5, -1.5, 5, 1.5)}},
  };
  for (const Case& c : cases)
  {
    auto set = Load(StructureSet({{"Body", "", {Contour("1.2.3", AxialContour(c.contour))}}}));
    // The thickness of 3 gives the slab from -1.5 to 1.5 used in the expected outlines.
    set->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
    EXPECT_EQ(c.expected, Cut(*set, 0, c.plane)) << c.what;
  }
}

TEST_F(DicomStructureSetTest, CutIntoAPolylineLayerInTheGivenColour)
{
  auto set = Load(StructureSet({{"Body", "", {Contour("1.2.3", AxialSquare(0, 0, 5, 0))}}}));
  set->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
  PolylineSceneLayer layer;
  // The colour is the caller's, not the structure's own, which would be red here because no colour
  // is stored. The check on green below would catch a mix-up.
  set->CutStructure(layer, 0, Axial(0), 10, 20, 30);
  ASSERT_EQ(1u, layer.GetChainCount());
  EXPECT_FALSE(layer.GetChain(0).closed) << "closed by its repeated first point";
  EXPECT_EQ(5u, layer.GetChain(0).points.size());
  EXPECT_EQ(20, layer.GetChain(0).green);
  // The set holds one structure, so index 1 is out of range. This overload checks it just as
  // GetStructureName() does.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { set->CutStructure(layer, 1, Axial(0), 0, 0, 0); }));
}

TEST_F(DicomStructureSetTest, ADenseContourIsDrawnWithThePointsThatShow)
{
  // 100,000 points on a circle of radius 50 mm: 3 um apart.
  const size_t count = 100000;
  std::vector<double> circle;
  for (size_t i = 0; i < count; i++)
  {
    const double angle = 2 * 3.14159265358979323846 * i / count;
    circle.insert(circle.end(), {50 * std::cos(angle), 50 * std::sin(angle), 0});
  }
  auto set = Load(StructureSet({{"Body", "", {Contour("1.2.3", circle)}}}));
  set->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
  const std::vector<Points> chains = Cut(*set, 0, Axial(0));
  ASSERT_EQ(1u, chains.size());
  const Points& chain = chains[0];
  EXPECT_LT(chain.size(), 4000u) << "a 314 mm outline needs no more than a point per 0.1 mm";
  EXPECT_GT(chain.size(), 1500u);
  EXPECT_EQ(chain.front(), chain.back()) << "still closed";
  for (size_t i = 1; i < chain.size(); i++)
  {
    // Every point kept lies on the circle, and none is more than 0.2 mm from the next.
    EXPECT_NEAR(50, std::hypot(chain[i].first, chain[i].second), 1e-9);
    EXPECT_LT(
        std::hypot(chain[i].first - chain[i - 1].first, chain[i].second - chain[i - 1].second),
        0.2);
  }

  // A contour with points further apart keeps every one of them.
  auto square = Load(StructureSet({{"Body", "", {Contour("1.2.3", AxialSquare(0, 0, 0.1, 0))}}}));
  square->AddReferencedSlice("1.2.3", "series", Axial(0), 3);
  EXPECT_EQ(5u, Cut(*square, 0, Axial(0))[0].size());
}
