// Tests of the image layout read from DICOM tags and of the pixel format chosen for it.
#include "DicomFormat/DicomImageInformation.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  using DicomImageInformationLogTest = TestSupport::LogCaptureTest;

  // Keys are unique and kept in tag order, so a change replaces the base text of its tag, and
  // begin() names the lowest changed tag. The tests below use that entry to label their failures.
  typedef std::map<DicomTag, std::string> Tags;

  // A 512 x 512 signed 16-bit CT slice, with `changes` applied (an empty text removes a tag).
  DicomMap MakeImage(const Tags& changes = Tags())
  {
    // Bits stored, high bit, samples per pixel, planar configuration and number of frames are left
    // out on purpose, so a test that does not give them checks the defaults. The lower-case
    // photometric text also checks that case does not matter.
    Tags tags = {
        {DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "monochrome2"},
        {DICOM_TAG_COLUMNS, "512"},
        {DICOM_TAG_ROWS, "512"},
        {DICOM_TAG_BITS_ALLOCATED, "16"},
        {DICOM_TAG_PIXEL_REPRESENTATION, "1"},
    };
    for (const auto& change : changes)
    {
      // An empty text is stored here like another one and only dropped by the loop below, which is
      // how a change can take away a base tag.
      tags[change.first] = change.second;
    }

    DicomMap map;
    for (const auto& tag : tags)
    {
      // Skipping the entry leaves the tag absent from the map, which is not the same as a tag
      // present with an empty text.
      if (!tag.second.empty())
      {
        map.SetValue(tag.first, tag.second, false);
      }
    }
    return map;
  }

  // Compares the details as well as the code, because many refusals share a code and a wrong
  // reason would otherwise pass.
  void ExpectFailure(ErrorCode code, const std::string& details, const Tags& changes)
  {
    // Built outside the try block, so that an exception raised while filling the map is not
    // mistaken for a refusal by the constructor.
    const DicomMap map = MakeImage(changes);
    try
    {
      DicomImageInformation information(map);
      // Reached only when the constructor returns. The failure is not fatal, so the caller's loop
      // still runs its other cases.
      ADD_FAILURE() << "accepted";
    }
    catch (const VelkoraException& e)
    {
      EXPECT_EQ(code, e.GetErrorCode());
      EXPECT_EQ(details, e.GetDetails());
    }
  }
} // namespace

// The absent tags get derived values: bits stored falls back to the 16 bits allocated, the high
// bit to 16 - 1 = 15, and channels and frames to 1.
TEST(DicomImageInformationTest, ReadsASignedCtSliceWithItsDefaults)
{
  const DicomImageInformation information(MakeImage());
  EXPECT_EQ(PhotometricInterpretation_Monochrome2, information.GetPhotometricInterpretation());
  EXPECT_EQ(512u, information.GetWidth());
  EXPECT_EQ(512u, information.GetHeight());
  EXPECT_EQ(1u, information.GetChannelCount());
  EXPECT_EQ(1u, information.GetNumberOfFrames());
  EXPECT_EQ(16u, information.GetBitsAllocated());
  EXPECT_EQ(16u, information.GetBitsStored());
  EXPECT_EQ(15u, information.GetHighBit());
  EXPECT_TRUE(information.IsSigned());
  EXPECT_FALSE(information.IsPlanar());
  EXPECT_EQ(2u, information.GetBytesPerValue());

  // Starts from a format other than the expected one, so the last check proves that the call wrote
  // its output.
  PixelFormat format = PixelFormat_RGBA64;
  EXPECT_TRUE(information.ExtractPixelFormat(format, false));
  EXPECT_EQ(PixelFormat_SignedGrayscale16, format);
}

// Replaces the five base tags and adds the five optional ones. Columns holds two values separated
// by a backslash, of which the first, 640, is taken, and the spaces around 480 are ignored.
TEST(DicomImageInformationTest, ReadsEveryTagOfTheLayout)
{
  const DicomImageInformation information(MakeImage({
      {DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "RGB"},
      {DICOM_TAG_COLUMNS, "640\\1"},
      {DICOM_TAG_ROWS, " 480 "},
      {DICOM_TAG_BITS_ALLOCATED, "8"},
      {DICOM_TAG_BITS_STORED, "8"},
      {DICOM_TAG_HIGH_BIT, "7"},
      {DICOM_TAG_PIXEL_REPRESENTATION, "0"},
      {DICOM_TAG_SAMPLES_PER_PIXEL, "3"},
      {DICOM_TAG_PLANAR_CONFIGURATION, "1"},
      {DICOM_TAG_NUMBER_OF_FRAMES, "12"},
  }));
  EXPECT_EQ(PhotometricInterpretation_RGB, information.GetPhotometricInterpretation());
  EXPECT_EQ(640u, information.GetWidth());
  EXPECT_EQ(480u, information.GetHeight());
  EXPECT_EQ(3u, information.GetChannelCount());
  EXPECT_EQ(12u, information.GetNumberOfFrames());
  EXPECT_TRUE(information.IsPlanar());
  EXPECT_FALSE(information.IsSigned());
  // Counts one sample, not one pixel: 8 bits give 1 byte even though this image has three
  // channels.
  EXPECT_EQ(1u, information.GetBytesPerValue());
}

TEST(DicomImageInformationTest, DefaultsAndOddValues)
{
  // The values expected once `changes` is applied to the base slice. Fields that a row does not
  // aim at repeat the base defaults: 16, 15, 1, false and Monochrome2.
  struct Case
  {
    Tags changes;
    uint32_t bitsStored;
    uint32_t highBit;
    uint32_t samples;
    bool planar;
    PhotometricInterpretation photometric;
  };
  // The high bit follows bits stored (12 gives 11) but stays at 0 for 0 bits stored instead of
  // wrapping below zero, and an explicit high bit of 11 leaves bits stored at 16. Unreadable
  // samples per pixel fall back to 1. A photometric text that is not recognized, such as one with
  // a leading space, yields Unknown rather than an exception.
  const Case cases[] = {
      {{{DICOM_TAG_BITS_STORED, "12"}}, 12, 11, 1, false, PhotometricInterpretation_Monochrome2},
      {{{DICOM_TAG_BITS_STORED, "0"}}, 0, 0, 1, false, PhotometricInterpretation_Monochrome2},
      {{{DICOM_TAG_HIGH_BIT, "11"}}, 16, 11, 1, false, PhotometricInterpretation_Monochrome2},
      {{{DICOM_TAG_SAMPLES_PER_PIXEL, "x"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_Monochrome2},
      // The planar configuration means nothing for one sample.
      {{{DICOM_TAG_PLANAR_CONFIGURATION, "1"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_Monochrome2},
      {{{DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "YBR_FULL_422"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_YBRFull422},
      {{{DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "palette color"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_Palette},
      {{{DICOM_TAG_PHOTOMETRIC_INTERPRETATION, " MONOCHROME2"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_Unknown},
      {{{DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "Unknown"}},
       16,
       15,
       1,
       false,
       PhotometricInterpretation_Unknown},
  };

  for (const Case& c : cases)
  {
    const DicomImageInformation information(MakeImage(c.changes));
    // Labels failures with the changed text. This reads the first entry, so a row must hold at
    // least one change.
    const std::string name = c.changes.begin()->second;
    EXPECT_EQ(c.bitsStored, information.GetBitsStored()) << name;
    EXPECT_EQ(c.highBit, information.GetHighBit()) << name;
    EXPECT_EQ(c.samples, information.GetChannelCount()) << name;
    EXPECT_EQ(c.planar, information.IsPlanar()) << name;
    EXPECT_EQ(c.photometric, information.GetPhotometricInterpretation()) << name;
  }
}

TEST(DicomImageInformationTest, UnreadableOrUnsupportedLayoutsAreRefused)
{
  struct Case
  {
    Tags changes;
    ErrorCode code;
    const char* details;
  };
  // A required tag that is absent or does not read gives NotImplemented without details, while a
  // value that reads but is unsupported gives a message quoting it. The limits sit just past the
  // edge: 17 bits stored in 16 allocated, and 4294967296, one more than 32 unsigned bits hold.
  // With 1 bit allocated, 12 columns do not fill whole bytes, whereas the base 512 columns fill
  // 64.
  const Case cases[] = {
      {{{DICOM_TAG_PHOTOMETRIC_INTERPRETATION, ""}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_COLUMNS, ""}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_ROWS, ""}}, ErrorCode_NotImplemented, ""},
      // A size that does not read would leave the frame buffer's size undefined.
      {{{DICOM_TAG_COLUMNS, "wide"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_ROWS, "-512"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_ROWS, "4294967296"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_BITS_ALLOCATED, ""}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_BITS_ALLOCATED, "sixteen"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_BITS_STORED, "17"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_NUMBER_OF_FRAMES, "many"}}, ErrorCode_NotImplemented, ""},
      {{{DICOM_TAG_BITS_ALLOCATED, "12"}},
       ErrorCode_IncompatibleImageFormat,
       "Image not supported: 12 bits allocated"},
      {{{DICOM_TAG_BITS_ALLOCATED, "0"}},
       ErrorCode_IncompatibleImageFormat,
       "Image not supported: 0 bits allocated"},
      {{{DICOM_TAG_NUMBER_OF_FRAMES, "0"}},
       ErrorCode_IncompatibleImageFormat,
       "Image not supported (no frames)"},
      {{{DICOM_TAG_SAMPLES_PER_PIXEL, "3"}, {DICOM_TAG_PLANAR_CONFIGURATION, "2"}},
       ErrorCode_IncompatibleImageFormat,
       "Image not supported: planar configuration is 2"},
      {{{DICOM_TAG_SAMPLES_PER_PIXEL, "0"}},
       ErrorCode_IncompatibleImageFormat,
       "Image not supported: samples per pixel is 0"},
      {{{DICOM_TAG_BITS_STORED, "1"}}, ErrorCode_BadFileFormat, ""},
      {{{DICOM_TAG_BITS_ALLOCATED, "1"}, {DICOM_TAG_COLUMNS, "12"}},
       ErrorCode_BadFileFormat,
       "Bad number of columns for a black-and-white image"},
  };

  for (const Case& c : cases)
  {
    // The checks run inside ExpectFailure, so without this trace a failure would not tell which
    // row caused it. A row with two changes is named after its lower tag.
    SCOPED_TRACE(c.changes.begin()->first.Format() + " = " + c.changes.begin()->second);
    ExpectFailure(c.code, c.details, c.changes);
  }

  // MakeImage stores texts only, so the binary and null variants are set afterwards, replacing the
  // base entry. A photometric interpretation flagged as binary is still read.
  DicomMap binaryPhotometric = MakeImage();
  binaryPhotometric.SetValue(DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME1", true);
  EXPECT_EQ(PhotometricInterpretation_Monochrome1,
            DicomImageInformation(binaryPhotometric).GetPhotometricInterpretation());

  // A null value keeps the tag in the map but carries no text, and it must be refused with the
  // same code as an absent tag.
  DicomMap nullPhotometric = MakeImage();
  nullPhotometric.SetNullValue(DICOM_TAG_PHOTOMETRIC_INTERPRETATION);
  EXPECT_EQ(ErrorCode_NotImplemented,
            GetRaisedCode([&] { DicomImageInformation information(nullPhotometric); }));
}

// One bit allocated gives 1 / 8 = 0 bytes in integer division. Bits stored defaults to 1, hence a
// high bit of 0.
TEST(DicomImageInformationTest, BlackAndWhiteImagesHaveNoBytesPerValue)
{
  const DicomImageInformation information(
      MakeImage({{DICOM_TAG_BITS_ALLOCATED, "1"}, {DICOM_TAG_PIXEL_REPRESENTATION, "0"}}));
  EXPECT_EQ(0u, information.GetBytesPerValue());
  EXPECT_EQ(0u, information.GetHighBit());

  PixelFormat format;
  // Zero bytes per value does not mean that no format exists: the choice is still 8-bit grayscale,
  // so code sizing a buffer must not rely on GetBytesPerValue() here.
  EXPECT_TRUE(information.ExtractPixelFormat(format, false));
  EXPECT_EQ(PixelFormat_Grayscale8, format);
}

TEST(DicomImageInformationTest, PixelFormatRules)
{
  const PixelFormat NONE = PixelFormat_RGBA64; // Never chosen: marks "no format"
  // The inputs are kept as tag texts and passed unchanged to MakeImage. The two formats are the
  // answers expected without and with the photometric interpretation ignored.
  struct Case
  {
    const char* photometric;
    const char* bitsAllocated;
    const char* bitsStored;
    const char* samples;
    const char* pixelRepresentation;
    PixelFormat format;
    PixelFormat formatIgnoringPhotometric;
  };
  // Bits stored matters as well as bits allocated: 16/8 gives Grayscale8 and 16/12 gives
  // Grayscale16. Unsigned palettes map to a color format in both modes, but a signed 16-bit
  // palette is only accepted, as signed grayscale, when the interpretation is ignored. Ignoring it
  // does not lift the limits on sample count or sign, as the four-sample and signed RGB rows show.
  const Case cases[] = {
      {"PALETTE COLOR", "8", "8", "1", "0", PixelFormat_RGB24, PixelFormat_RGB24},
      {"PALETTE COLOR", "16", "16", "1", "0", PixelFormat_RGB48, PixelFormat_RGB48},
      {"PALETTE COLOR", "16", "16", "1", "1", NONE, PixelFormat_SignedGrayscale16},
      {"MONOCHROME1", "8", "8", "1", "0", PixelFormat_Grayscale8, PixelFormat_Grayscale8},
      {"MONOCHROME2", "16", "8", "1", "0", PixelFormat_Grayscale8, PixelFormat_Grayscale8},
      {"MONOCHROME2", "16", "12", "1", "0", PixelFormat_Grayscale16, PixelFormat_Grayscale16},
      {"MONOCHROME2", "16", "12", "1", "1", PixelFormat_SignedGrayscale16,
       PixelFormat_SignedGrayscale16},
      {"MONOCHROME2", "32", "32", "1", "0", PixelFormat_Grayscale32, PixelFormat_Grayscale32},
      {"MONOCHROME2", "32", "32", "1", "1", NONE, NONE},
      {"MONOCHROME2", "8", "8", "1", "1", NONE, NONE},
      {"MONOCHROME2", "24", "24", "1", "0", NONE, NONE},
      {"YBR_FULL", "16", "16", "1", "0", NONE, PixelFormat_Grayscale16},
      {"RGB", "8", "8", "3", "0", PixelFormat_RGB24, PixelFormat_RGB24},
      {"RGB", "16", "16", "3", "0", PixelFormat_RGB48, PixelFormat_RGB48},
      {"RGB", "8", "8", "3", "1", NONE, NONE},
      {"RGB", "8", "8", "4", "0", NONE, NONE},
      {"YBR_FULL", "8", "8", "3", "0", NONE, PixelFormat_RGB24},
      {"RGB", "8", "8", "1", "0", NONE, PixelFormat_Grayscale8},
  };

  for (const Case& c : cases)
  {
    const DicomImageInformation information(MakeImage({
        {DICOM_TAG_PHOTOMETRIC_INTERPRETATION, c.photometric},
        {DICOM_TAG_BITS_ALLOCATED, c.bitsAllocated},
        {DICOM_TAG_BITS_STORED, c.bitsStored},
        {DICOM_TAG_SAMPLES_PER_PIXEL, c.samples},
        {DICOM_TAG_PIXEL_REPRESENTATION, c.pixelRepresentation},
    }));
    const std::string name = std::string(c.photometric) + " " + c.bitsAllocated + "/" +
                             c.bitsStored + " x" + c.samples + " signed " + c.pixelRepresentation;

    // NONE serves as both starting value and expected value, so a refused row also checks that the
    // output is left untouched.
    PixelFormat format = NONE;
    EXPECT_EQ(c.format != NONE, information.ExtractPixelFormat(format, false)) << name;
    EXPECT_EQ(c.format, format) << name;

    // Reset before the second call. Otherwise a call that wrote nothing could pass on the first
    // result, since many rows expect the same format twice.
    format = NONE;
    EXPECT_EQ(c.formatIgnoringPhotometric != NONE, information.ExtractPixelFormat(format, true))
        << name;
    EXPECT_EQ(c.formatIgnoringPhotometric, format) << name;
  }
}

TEST_F(DicomImageInformationLogTest, StructureSetsAreWarnedAboutThenRefused)
{
  // Holds no image tags at all, so construction fails with the code of an absent photometric
  // interpretation. The warning has to be logged before that exception leaves the constructor.
  DicomMap map;
  // The spaces around the UID are deliberate: the message searched for below has a single space
  // before it, so the UID must be stripped first.
  map.SetValue(DICOM_TAG_SOP_CLASS_UID, " 1.2.840.10008.5.1.4.1.1.481.3 ", false);
  map.SetValue(DICOM_TAG_MODALITY, "RTSTRUCT", false);
  EXPECT_EQ(ErrorCode_NotImplemented,
            GetRaisedCode([&] { DicomImageInformation information(map); }));
  EXPECT_NE(std::string::npos,
            warning_.str().find("Velkora::DicomImageInformation() should not be applied to SOP "
                                "Class UID: 1.2.840.10008.5.1.4.1.1.481.3"))
      << warning_.str();

  // Empties the captured text, or the structure set's warning would still be there for the last
  // check.
  warning_.str("");
  // An image that does carry a SOP class UID, which shows that the warning depends on the class
  // and not on the tag being present.
  const DicomImageInformation ct(
      MakeImage({{DICOM_TAG_SOP_CLASS_UID, "1.2.840.10008.5.1.4.1.1.2"}}));
  EXPECT_TRUE(warning_.str().empty());
}
