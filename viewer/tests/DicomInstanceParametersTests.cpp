// What the loaders read from an instance's tags: defaults, scaling, formats, frame offsets.
#include "Volumes/DicomInstanceParameters.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"
#include "Geometry/VectorMath.h"
#include "Images/Image.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace VelkoraKrale;
using Velkora::DicomMap;
using Velkora::DicomTag;

namespace
{
  // The CT class maps to SopClassKind_Other, so tests that use it take the plain image path with
  // RescaleSlope and RescaleIntercept. RT_DOSE switches the same code to the dose rules:
  // DoseGridScaling, and frame offsets for a multiframe grid.
  const char* const CT = "1.2.840.10008.5.1.4.1.1.2";
  const char* const RT_DOSE = "1.2.840.10008.5.1.4.1.1.481.2";

  // Builds the tags of a plain image, 3 columns by 2 rows, 16-bit unsigned grayscale, with no
  // position, spacing, frame count or rescale. Tests rely on those gaps to check defaults, so
  // adding a tag here changes what IdentifiersAndDefaults and the log tests observe.
  DicomMap MakeTags(const char* sopClass,
                    const std::vector<std::pair<DicomTag, std::string>>& more = {})
  {
    DicomMap tags;
    tags.SetValue(Velkora::DICOM_TAG_STUDY_INSTANCE_UID, "1.2.3", false);
    tags.SetValue(Velkora::DICOM_TAG_SERIES_INSTANCE_UID, "1.2.3.4", false);
    tags.SetValue(Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.2.3.4.5", false);
    tags.SetValue(Velkora::DICOM_TAG_SOP_CLASS_UID, sopClass, false);
    tags.SetValue(Velkora::DICOM_TAG_COLUMNS, "3", false);
    tags.SetValue(Velkora::DICOM_TAG_ROWS, "2", false);
    tags.SetValue(Velkora::DICOM_TAG_BITS_ALLOCATED, "16", false);
    tags.SetValue(Velkora::DICOM_TAG_BITS_STORED, "16", false);
    tags.SetValue(Velkora::DICOM_TAG_HIGH_BIT, "15", false);
    tags.SetValue(Velkora::DICOM_TAG_PIXEL_REPRESENTATION, "0", false);
    tags.SetValue(Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "1", false);
    tags.SetValue(Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2", false);
    // Applied after the defaults, so a pair for a tag set above replaces its value. This is how a
    // test turns the 16-bit image into an 8-bit RGB one without a second helper.
    for (const auto& tag : more)
    {
      tags.SetValue(tag.first, tag.second, false);
    }
    return tags;
  }

  using DicomInstanceParametersLog = Velkora::TestSupport::LogCaptureTest;

  // A null part gives false instead of being searched for. The tables below compare this result
  // with `expected != nullptr`, so in a row with a null text both sides are false and that log is
  // left unchecked, whatever it contains.
  bool Contains(const std::string& text, const char* part)
  {
    return part != nullptr && text.find(part) != std::string::npos;
  }

  // A dose of three frames 2.5 mm apart at z = 5, with `more` tags (an empty text removes one).
  DicomMap MakeDose(const std::vector<std::pair<DicomTag, std::string>>& more = {})
  {
    // The offsets survive parsing because three conditions hold together: the pointer names their
    // tag (3004,000c), there are three numbers, and NumberOfFrames is 3. A test that breaks one of
    // them through `more` loses the whole vector.
    DicomMap tags =
        MakeTags(RT_DOSE, {{Velkora::DICOM_TAG_NUMBER_OF_FRAMES, "3"},
                           {Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, "3004,000c"},
                           {Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, "0\\2.5\\5"},
                           {Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, "-10\\-20\\5"},
                           {Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0\\0\\1\\0"},
                           {Velkora::DICOM_TAG_DOSE_GRID_SCALING, "1e-05"},
                           {DicomTag(0x3004, 0x0002), "GY"}});
    for (const auto& tag : more)
    {
      if (tag.second.empty())
      {
        tags.Remove(tag.first);
      }
      else
      {
        tags.SetValue(tag.first, tag.second, false);
      }
    }
    return tags;
  }

  // The physical value of a stored value of 1024.
  float ScaledValue(const DicomInstanceParameters& parameters)
  {
    // A single 16-bit pixel is enough, since the scaling is the same formula for each pixel. The
    // cast to uint16_t must agree with the Grayscale16 format, and the float is copied out before
    // the converted image is destroyed at the end of the function.
    Velkora::Image frame(Velkora::PixelFormat_Grayscale16, 1, 1);
    *static_cast<uint16_t*>(frame.GetRow(0)) = 1024;
    std::unique_ptr<Velkora::Image> converted = parameters.ConvertToFloat(frame);
    return *static_cast<const float*>(converted->GetConstRow(0));
  }
} // namespace

TEST(DicomInstanceParameters, RescaleAppliesToImagesAndDoseGridScalingToDoses)
{
  const DicomTag intercept = Velkora::DICOM_TAG_RESCALE_INTERCEPT;
  const DicomTag slope = Velkora::DICOM_TAG_RESCALE_SLOPE;
  const DicomTag scaling = Velkora::DICOM_TAG_DOSE_GRID_SCALING;
  const struct
  {
    const char* sopClass;
    std::vector<std::pair<DicomTag, std::string>> tags;
    float expected;
  } cases[] = {
      {CT, {{intercept, "-1024"}, {slope, "1"}}, 0.f},
      {CT, {{intercept, "0"}, {slope, "1"}}, 1024.f},
      {CT, {{intercept, "-1000"}, {slope, "0.5"}}, -488.f},
      {CT, {{intercept, "-1024"}}, 1024.f}, // a slope is needed too
      {RT_DOSE, {{intercept, "0"}, {slope, "2"}, {scaling, "0.5"}}, 512.f},
      {RT_DOSE, {}, 1024.f}, // no DoseGridScaling: 1.0
      {RT_DOSE, {{scaling, "1e-05"}}, 0.01024f},
  };
  for (const auto& c : cases)
  {
    const DicomInstanceParameters parameters(MakeTags(c.sopClass, c.tags));
    EXPECT_FLOAT_EQ(c.expected, ScaledValue(parameters)) << c.sopClass;
    // One stored value reads exactly as the voxels of a texture do (a dose's maximum in the
    // overlay, its colour range).
    EXPECT_EQ(ScaledValue(parameters), parameters.ApplyRescaleAndDoseScaling(1024.f)) << c.sopClass;
  }
}

// PixelRepresentation 1 selects the signed 16-bit format, and three samples of 8 bits in RGB
// select RGB24. MONOCHROME1 keeps the format of MONOCHROME2: the inverted display is not part of
// the pixel format. A dose gets 32 or 16 bits from its allocated bits.
TEST(DicomInstanceParameters, ExpectedPixelFormatFollowsKindBitsAndSign)
{
  const DicomTag bits = Velkora::DICOM_TAG_BITS_ALLOCATED;
  const DicomTag stored = Velkora::DICOM_TAG_BITS_STORED;
  const DicomTag high = Velkora::DICOM_TAG_HIGH_BIT;
  const struct
  {
    const char* sopClass;
    std::vector<std::pair<DicomTag, std::string>> tags;
    Velkora::PixelFormat expected;
  } cases[] = {
      {CT, {}, Velkora::PixelFormat_Grayscale16},
      {CT,
       {{Velkora::DICOM_TAG_PIXEL_REPRESENTATION, "1"}},
       Velkora::PixelFormat_SignedGrayscale16},
      {CT,
       {{Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME1"}},
       Velkora::PixelFormat_Grayscale16},
      {CT,
       {{Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "RGB"},
        {Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "3"},
        {bits, "8"},
        {stored, "8"},
        {high, "7"}},
       Velkora::PixelFormat_RGB24},
      {RT_DOSE, {{bits, "32"}, {stored, "32"}, {high, "31"}}, Velkora::PixelFormat_Grayscale32},
      {RT_DOSE, {}, Velkora::PixelFormat_Grayscale16},
  };
  for (const auto& c : cases)
  {
    const DicomInstanceParameters parameters(MakeTags(c.sopClass, c.tags));
    EXPECT_EQ(c.expected, parameters.GetExpectedPixelFormat()) << c.sopClass;
  }
}

// The offsets are kept whole or dropped whole. A short vector, an entry that is not a number, a
// pointer to another tag, no pointer, or a single frame each give an empty vector, so code that
// indexes it by frame must first check its size.
TEST(DicomInstanceParameters, FrameOffsetsOnlyWithTheirPointerAndOnePerFrame)
{
  const DicomTag frames = Velkora::DICOM_TAG_NUMBER_OF_FRAMES;
  const DicomTag pointer = Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER;
  const DicomTag offsets = Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR;
  const struct
  {
    std::vector<std::pair<DicomTag, std::string>> tags;
    size_t count;
  } cases[] = {
      {{{frames, "3"}, {pointer, "3004,000c"}, {offsets, "0\\2.5\\5"}}, 3},
      {{{frames, "3"}, {pointer, "3004,000C"}, {offsets, "0\\2.5"}}, 0},  // one missing
      {{{frames, "3"}, {pointer, "3004,000C"}, {offsets, "0\\x\\5"}}, 0}, // not numbers
      {{{frames, "3"}, {pointer, "0018,0050"}, {offsets, "0\\2.5\\5"}}, 0},
      {{{frames, "3"}, {offsets, "0\\2.5\\5"}}, 0},                 // no pointer
      {{{frames, "1"}, {pointer, "3004,000C"}, {offsets, "0"}}, 0}, // a single frame
  };
  for (const auto& c : cases)
  {
    const DicomInstanceParameters parameters(MakeTags(RT_DOSE, c.tags));
    EXPECT_EQ(c.count, parameters.GetFrameOffsets().GetSize());
  }
}

// Centers and widths are two parallel lists joined by index: "40\-600" with "400\1600" gives the
// presets (40, 400) and (-600, 1600). Index 2 is one past the end and throws.
TEST(DicomInstanceParameters, WindowPresetsComeInPairs)
{
  const DicomTag center = Velkora::DICOM_TAG_WINDOW_CENTER;
  const DicomTag width = Velkora::DICOM_TAG_WINDOW_WIDTH;
  const DicomInstanceParameters two(MakeTags(CT, {{center, "40\\-600"}, {width, "400\\1600"}}));
  ASSERT_EQ(2u, two.GetWindowingPresetsCount());
  EXPECT_DOUBLE_EQ(-600, two.GetWindowingPresetCenter(1));
  EXPECT_DOUBLE_EQ(1600, two.GetWindowingPresetWidth(1));
  EXPECT_THROW(two.GetWindowingPresetWidth(2), Velkora::VelkoraException);

  // Two centers for one width cannot be paired, so no preset remains, not even the first, which
  // would have had a partner. Text that does not parse ends the same way, without an exception.
  const DicomInstanceParameters mismatch(MakeTags(CT, {{center, "40\\400"}, {width, "400"}}));
  EXPECT_EQ(0u, mismatch.GetWindowingPresetsCount());
  const DicomInstanceParameters unparsable(MakeTags(CT, {{center, "forty"}, {width, "400"}}));
  EXPECT_EQ(0u, unparsable.GetWindowingPresetsCount());
}

TEST(DicomInstanceParameters, IdentifiersAndDefaults)
{
  // The SOP instance UID is mandatory: without it the constructor throws BadFileFormat. The FAIL()
  // after the construction is needed, since otherwise a constructor that accepts these tags would
  // let the test pass.
  DicomMap noSop = MakeTags(CT);
  noSop.Remove(Velkora::DICOM_TAG_SOP_INSTANCE_UID);
  try
  {
    DicomInstanceParameters parameters(noSop);
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_BadFileFormat, e.GetErrorCode());
  }

  // The trailing space must not hide the dose class, so the UID is stripped before it is compared.
  const DicomInstanceParameters dose(MakeTags("1.2.840.10008.5.1.4.1.1.481.2 "));
  EXPECT_EQ(SopClassKind_RTDose, dose.GetSopClass());
  // An absent NumberOfFrames reads as 1, and HasNumberOfFrames() tells that default from a stored
  // value. Pixel spacing works the same way, with 1.0 as its default. Without position and
  // orientation there is no default plane: the geometry is invalid and must be tested before use.
  EXPECT_EQ(1u, dose.GetNumberOfFrames());
  EXPECT_FALSE(dose.HasNumberOfFrames());
  EXPECT_EQ(3u, dose.GetWidth());
  EXPECT_EQ(2u, dose.GetHeight());
  EXPECT_FALSE(dose.HasPixelSpacing());
  EXPECT_DOUBLE_EQ(1.0, dose.GetPixelSpacingX());
  EXPECT_FALSE(dose.GetGeometry().IsValid());

  const DicomInstanceParameters ct(
      MakeTags(CT, {{Velkora::DICOM_TAG_PIXEL_SPACING, "0.5\\0.8"},
                    {Velkora::DICOM_TAG_INSTANCE_NUMBER, "-3"},
                    {Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, "1\\2\\3"},
                    {Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0\\0\\1\\0"}}));
  EXPECT_DOUBLE_EQ(0.8, ct.GetPixelSpacingX()); // the column spacing comes second
  EXPECT_DOUBLE_EQ(0.5, ct.GetPixelSpacingY());
  // InstanceNumber is read as a signed number, so -3 is kept here even though it gives no index in
  // the series.
  EXPECT_EQ(-3, ct.GetInstanceNumber());
  EXPECT_FALSE(ct.HasIndexInSeries()); // not an unsigned number
  EXPECT_TRUE(ct.GetGeometry().IsValid());
  EXPECT_DOUBLE_EQ(3, ct.GetGeometry().GetOrigin()[2]);

  // A copy must hold its own data. If both objects shared one block, setting the identifier on the
  // copy would also change the original.
  DicomInstanceParameters copy(ct);
  copy.SetInstanceId("abc");
  EXPECT_EQ("abc", copy.GetInstanceId());
  EXPECT_EQ("", ct.GetInstanceId());
}

// These tags carry no rescale at all, yet the 16-bit image is still refused. The format check
// therefore does not depend on there being something to apply; callers convert to float first, as
// ConvertToFloat() does for its result.
TEST(DicomInstanceParameters, RescaleRefusesImagesThatAreNotFloat)
{
  const DicomInstanceParameters parameters(MakeTags(CT));
  Velkora::Image image(Velkora::PixelFormat_Grayscale16, 2, 2);
  EXPECT_THROW(parameters.ApplyRescaleAndDoseScaling(image), Velkora::VelkoraException);
}

// The whole UID must match once surrounding spaces are removed. The row ending in ".481" is a
// prefix of the radiotherapy classes and still gives SopClassKind_Other, so a search by prefix
// would break this test.
TEST(DicomInstanceParameters, SopClassKinds)
{
  const std::map<std::string, SopClassKind> kinds = {
      {"1.2.840.10008.5.1.4.1.1.481.2", SopClassKind_RTDose},
      {" 1.2.840.10008.5.1.4.1.1.481.3 ", SopClassKind_RTStruct},
      {"1.2.840.10008.5.1.4.1.1.481.5", SopClassKind_RTPlan},
      {"1.2.840.10008.5.1.4.1.1.104.1", SopClassKind_EncapsulatedPdf},
      {"1.2.840.10008.5.1.4.1.1.77.1.1.1", SopClassKind_VideoEndoscopic},
      {"1.2.840.10008.5.1.4.1.1.77.1.2.1", SopClassKind_VideoMicroscopic},
      {"1.2.840.10008.5.1.4.1.1.77.1.4.1", SopClassKind_VideoPhotographic},
      {"1.2.840.10008.5.1.4.1.1.66.4", SopClassKind_Segmentation},
      {"1.2.840.10008.5.1.4.1.1.2", SopClassKind_Other},
      {"1.2.840.10008.5.1.4.1.1.481", SopClassKind_Other},
      {"", SopClassKind_Other},
  };
  for (const auto& kind : kinds)
  {
    // The brackets make leading and trailing spaces visible in a failure message.
    EXPECT_EQ(kind.second, StringToSopClassKind(kind.first)) << "[" << kind.first << "]";
  }
}

TEST_F(DicomInstanceParametersLog, DoseTagsThatAreMissingOrIgnoredAreLogged)
{
  const DicomInstanceParameters complete(MakeDose());
  EXPECT_EQ("GY", complete.GetDoseUnits());
  EXPECT_TRUE(error_.str().empty()) << error_.str();

  // Both missing tags are reported as errors, but the object is still built: the scaling falls
  // back to 1.0 and the units stay empty. The messages carry the SOP instance UID so the file can
  // be found.
  const DicomInstanceParameters bare(
      MakeDose({{Velkora::DICOM_TAG_DOSE_GRID_SCALING, ""}, {DicomTag(0x3004, 0x0002), ""}}));
  EXPECT_EQ("", bare.GetDoseUnits());
  EXPECT_TRUE(Contains(error_.str(), "Tag DoseGridScaling (0x3004, 0x000e) is missing in "
                                     "1.2.3.4.5 doseGridScaling_ will be set to 1.0"))
      << error_.str();
  EXPECT_TRUE(Contains(error_.str(), "Tag DoseUnits (0x3004, 0x0002) is missing in 1.2.3.4.5"));

  // The next messages are informational and are written only at this level, so it must be raised
  // before the parameters are constructed.
  Velkora::Logging::EnableInfoLevel(true);
  const DicomInstanceParameters rescaled(MakeDose(
      {{Velkora::DICOM_TAG_RESCALE_SLOPE, "2"}, {Velkora::DICOM_TAG_RESCALE_INTERCEPT, "5"}}));
  // Slope and intercept are both present, but for a dose they are logged and then set aside, so
  // HasRescale() is false and just the grid scaling counts.
  EXPECT_FALSE(rescaled.HasRescale());
  EXPECT_TRUE(Contains(info_.str(), "DOSE HAS Rescale*: rescaleIntercept_ = 5 rescaleSlope_ = 2"));
  EXPECT_TRUE(Contains(info_.str(), "DOSE HAS DoseGridScaling: doseGridScaling_ = 1e-05"));
  EXPECT_TRUE(Contains(info_.str(), "The (non-madatory) slice thickness information is missing "
                                    "in a multiframe image"))
      << info_.str();

  // A single-frame CT slice is not a dose, and needs no slice thickness.
  error_.str("");
  // The info level is still raised here, so an empty log shows that a single-frame CT raises none
  // of these messages, informational ones included.
  info_.str("");
  const DicomInstanceParameters ct(MakeTags(CT));
  EXPECT_TRUE(NothingWritten()) << GetAllLogs();
}

// The severity differs by cause: a pointer to another tag is a warning, while a vector too short
// for its frames and unequal window lists are errors. In none of these rows does the constructor
// throw.
TEST_F(DicomInstanceParametersLog, BadFrameOffsetsAndWindowPresetsAreLogged)
{
  const struct
  {
    DicomMap tags;
    const char* warning;
    const char* error;
  } cases[] = {
      {MakeDose({{Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, "0018,0050"}}),
       "Bad value for the FrameIncrementPointer tags in a multiframe image", nullptr},
      {MakeDose({{Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, "0\\2.5"}}), nullptr,
       "The frame offset information (GridFrameOffsetVector (3004,000C)) is missing in a "
       "multiframe image"},
      {MakeTags(CT, {{Velkora::DICOM_TAG_WINDOW_CENTER, "40\\400"},
                     {Velkora::DICOM_TAG_WINDOW_WIDTH, "400"}}),
       nullptr, "Mismatch in the number of preset windowing widths/centers, ignoring this"},
      {MakeTags(CT, {{Velkora::DICOM_TAG_WINDOW_CENTER, "forty"},
                     {Velkora::DICOM_TAG_WINDOW_WIDTH, "400"}}),
       nullptr, nullptr},
  };
  for (const auto& c : cases)
  {
    // Messages come from the constructor and pile up in the streams, so they are emptied before it
    // runs. Otherwise a text from one row could satisfy the next.
    error_.str("");
    warning_.str("");
    const DicomInstanceParameters parameters(c.tags);
    EXPECT_EQ(c.warning != nullptr, Contains(warning_.str(), c.warning)) << warning_.str();
    EXPECT_EQ(c.error != nullptr, Contains(error_.str(), c.error)) << error_.str();
  }
}

// A spacing exists if the gaps between neighbouring offsets agree within a small tolerance.
// "0\2.5\5.0009" passes with gaps of 2.5 and 2.5009, and the result is 2.5, not the mean 2.50045.
// "0\2.5\5.5" fails with 2.5 against 3. The sign of the gaps sets `reversed`; the spacing itself
// is positive.
TEST_F(DicomInstanceParametersLog, FrameSpacingFromTheOffsets)
{
  const struct
  {
    const char* offsets;
    // Where a SliceThickness is given, the offsets still decide the spacing. A thickness of 3
    // against gaps of 2.5 is logged, while 2.5005 is close enough to pass in silence.
    const char* sliceThickness;
    bool computed;
    double spacing;
    bool reversed;
    double lowestZ;
    const char* log;
  } cases[] = {
      {"0\\2.5\\5", "", true, 2.5, false, 5, nullptr},
      {"0\\-2.5\\-5", "", true, 2.5, true, 0, nullptr},
      {"-5\\-2.5\\0", "", true, 2.5, false, 5, nullptr},
      // Absolute offsets: the first one is the image position's own depth.
      {"5\\7.5\\10", "", true, 2.5, false, 5, nullptr},
      {"10\\7.5\\5", "", true, 2.5, true, 0, nullptr},
      {"0\\2.5\\5.0009", "", true, 2.5, false, 5, nullptr},
      {"0\\2.5\\5", "3", true, 2.5, false, 5,
       "SliceThickness and GridFrameOffsetVector (3004,000C) do not match"},
      {"0\\2.5\\5", "2.5005", true, 2.5, false, 5, nullptr},
      {"0\\2.5\\5.5", "", false, 0, false, 5,
       "Unable to extract slice thickness from GridFrameOffsetVector (3004,000C) (reason: varying "
       "spacing)"},
      {"3\\3\\3", "", false, 0, false, 5,
       "Unable to extract slice thickness from GridFrameOffsetVector (3004,000C) (reason: frames "
       "at one position)"},
  };

  for (const auto& c : cases)
  {
    error_.str("");
    warning_.str("");
    const DicomInstanceParameters dose(
        MakeDose({{Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, c.offsets},
                  {Velkora::DICOM_TAG_SLICE_THICKNESS, c.sliceThickness}}));
    // If the vector had been dropped, the spacing checks would fail for an unrelated reason, so
    // the test stops here.
    ASSERT_EQ(3u, dose.GetFrameOffsets().GetSize()) << c.offsets;

    // The value -1 cannot be a spacing. Finding it afterwards proves that a failed computation
    // leaves the caller's variable untouched.
    double spacing = -1;
    EXPECT_EQ(c.computed, dose.ComputeFrameOffsetsSpacing(spacing)) << c.offsets;
    EXPECT_NEAR(c.computed ? c.spacing : -1, spacing, 1e-9) << c.offsets;
    EXPECT_EQ(c.reversed, dose.IsReversedFrameOffsets()) << c.offsets;

    // The first frame lies at z = 5, the lowest at 5 + (smallest offset - first offset).
    const PlaneGeometry lowest = dose.GetPlaneOfLowestFrame();
    // For "10\7.5\5" the smallest offset is 5 and the first is 10, so the lowest frame is at 5 +
    // (5 - 10) = 0. For "5\7.5\10" the first is also the smallest, and the plane stays at z = 5.
    EXPECT_TRUE(VectorMath::IsNear(Vector(-10, -20, c.lowestZ), lowest.GetOrigin()))
        << c.offsets << ": " << lowest.GetOrigin();
    // The plane is shifted along its normal but not turned, even when the frames run downwards.
    EXPECT_TRUE(VectorMath::IsNear(dose.GetGeometry().GetNormal(), lowest.GetNormal()));
    EXPECT_EQ(c.log != nullptr, Contains(GetAllLogs(), c.log)) << c.offsets << ": " << GetAllLogs();
  }
}

TEST(DicomInstanceParameters, FrameSpacingNeedsOffsets)
{
  double spacing = -1;
  // Removing the pointer drops the offsets, so there is nothing to measure: no spacing, no
  // reversal, and the lowest frame is the plane of the image itself.
  const DicomInstanceParameters none(MakeDose({{Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, ""}}));
  EXPECT_FALSE(none.ComputeFrameOffsetsSpacing(spacing));
  EXPECT_FALSE(none.IsReversedFrameOffsets());
  EXPECT_TRUE(
      VectorMath::IsNear(none.GetGeometry().GetOrigin(), none.GetPlaneOfLowestFrame().GetOrigin()));
  EXPECT_EQ(-1, spacing);
}
