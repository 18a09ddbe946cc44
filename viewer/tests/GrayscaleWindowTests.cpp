// The CT's window: the key presets, a drag's change, the overlay's form, the series' own presets.
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/GrayscaleWindow.h"
#include "Volumes/SeriesWindowPresets.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"

#include <gtest/gtest.h>

#include <string>

using namespace VelkoraKrale;

TEST(GrayscaleWindow, NumberKeysGiveTheFourPresetsAndNothingElse)
{
  struct Case
  {
    char key;
    double width, centre;
  };
  const Case cases[] = {{'1', 400, 40}, {'2', 1500, -600}, {'3', 2000, 300}, {'4', 80, 40}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    GrayscaleWindow window(0, 1);
    ASSERT_TRUE(GrayscaleWindow::FromPresetKey(window, c.key));
    EXPECT_EQ(c.width, window.GetWidth());
    EXPECT_EQ(c.centre, window.GetCentre());
  }
  for (char key : {'0', '5', 'W', 'w', ' ', '\0'})
  {
    GrayscaleWindow window(7, 9);
    EXPECT_FALSE(GrayscaleWindow::FromPresetKey(window, key)) << key;
    EXPECT_EQ(GrayscaleWindow(7, 9), window) << "untouched";
  }
  EXPECT_EQ(GrayscaleWindow(40, 400), GrayscaleWindow()) << "soft tissue by default";
}

TEST(GrayscaleWindow, RightWidensDownRaisesTheCentreAndTheWidthStaysAtLeastOne)
{
  const GrayscaleWindow start(40, 400);
  struct Case
  {
    double dx, dy, perPixel;
    double centre, width;
  };
  const Case cases[] = {
      {0, 0, 8, 40, 400},      // a press without move
      {10, 0, 8, 40, 480},     // right: wider
      {-10, 0, 8, 40, 320},    // left: narrower
      {0, 5, 8, 80, 400},      // down: higher centre, darker image
      {0, -5, 8, 0, 400},      // up: lower centre
      {-1000, 0, 8, 40, 1},    // never below one
      {3, -2, 0.5, 39, 401.5}, // both at once, a fine step
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const GrayscaleWindow dragged = start.Dragged(c.dx, c.dy, c.perPixel);
    EXPECT_DOUBLE_EQ(c.centre, dragged.GetCentre());
    EXPECT_DOUBLE_EQ(c.width, dragged.GetWidth());
  }
  EXPECT_EQ(1, GrayscaleWindow(10, -5).GetWidth());
}

TEST(GrayscaleWindow, TheOverlayShowsWidthThenLevelRounded)
{
  EXPECT_EQ("W 1500 / L -600", GrayscaleWindow(-600, 1500).Format());
  EXPECT_EQ("W 400 / L 40", GrayscaleWindow(40.4, 399.6).Format());
  EXPECT_EQ("W 401 / L 0", GrayscaleWindow(-0.3, 400.5).Format()) << "no -0";
  EXPECT_EQ("W 2.5 / L 1.2", GrayscaleWindow(1.25, 2.5).Format()) << "a narrow window, decimals";
}

namespace
{
  DicomInstanceParameters MakeCtSlice(const char* centres, const char* widths)
  {
    Velkora::DicomMap tags;
    tags.SetValue(Velkora::DICOM_TAG_STUDY_INSTANCE_UID, "1.2.3", false);
    tags.SetValue(Velkora::DICOM_TAG_SERIES_INSTANCE_UID, "1.2.3.4", false);
    tags.SetValue(Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.2.3.4.5", false);
    tags.SetValue(Velkora::DICOM_TAG_SOP_CLASS_UID, "1.2.840.10008.5.1.4.1.1.2", false);
    tags.SetValue(Velkora::DICOM_TAG_COLUMNS, "2", false);
    tags.SetValue(Velkora::DICOM_TAG_ROWS, "2", false);
    tags.SetValue(Velkora::DICOM_TAG_BITS_ALLOCATED, "16", false);
    tags.SetValue(Velkora::DICOM_TAG_BITS_STORED, "16", false);
    tags.SetValue(Velkora::DICOM_TAG_HIGH_BIT, "15", false);
    tags.SetValue(Velkora::DICOM_TAG_PIXEL_REPRESENTATION, "1", false);
    tags.SetValue(Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "1", false);
    tags.SetValue(Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2", false);
    if (centres != nullptr)
    {
      tags.SetValue(Velkora::DICOM_TAG_WINDOW_CENTER, centres, false);
      tags.SetValue(Velkora::DICOM_TAG_WINDOW_WIDTH, widths, false);
    }
    return DicomInstanceParameters(tags);
  }
} // namespace

TEST(SeriesWindowPresets, EveryUsablePresetIsOfferedInOrderAndWCyclesThem)
{
  SeriesWindowPresets presets;
  // A width of 0 and a repeat are left out.
  presets.Load(MakeCtSlice("40\\-600\\300\\40", "400\\1500\\0\\400"));
  ASSERT_EQ(2u, presets.GetCount());
  EXPECT_EQ(GrayscaleWindow(40, 400), presets.GetDefault());
  EXPECT_EQ(GrayscaleWindow(-600, 1500), presets.GetPreset(1));

  // The series opens at its first preset: W goes on with the second, then round.
  EXPECT_EQ(GrayscaleWindow(-600, 1500), presets.Cycle());
  EXPECT_EQ(GrayscaleWindow(40, 400), presets.Cycle());
  EXPECT_EQ(GrayscaleWindow(-600, 1500), presets.Cycle());
  presets.Reset();
  EXPECT_EQ(GrayscaleWindow(-600, 1500), presets.Cycle());
  EXPECT_THROW(presets.GetPreset(2), Velkora::VelkoraException);
}

TEST(SeriesWindowPresets, ACtWithoutWindowOpensAtSoftTissue)
{
  for (const char* centres : {static_cast<const char*>(nullptr), "40"})
  {
    SeriesWindowPresets presets;
    presets.Load(MakeCtSlice(centres, "-1"));
    EXPECT_EQ(0u, presets.GetCount());
    EXPECT_EQ(GrayscaleWindow::SoftTissue(), presets.GetDefault());
    EXPECT_EQ(GrayscaleWindow::SoftTissue(), presets.Cycle());
  }

  SeriesWindowPresets one;
  one.Load(MakeCtSlice("-600", "1500"));
  EXPECT_EQ(GrayscaleWindow(-600, 1500), one.Cycle()) << "a single preset stays";
  EXPECT_EQ(GrayscaleWindow(-600, 1500), one.Cycle());
}
