// Tests of ImageFaults (the image requests that the development server fails on purpose) and of its
// command-line options.
#include "ServerOptions.h"
#include "http/ImageFaults.h"

#include <gtest/gtest.h>

#include <map>

using namespace KraleDevServer;

namespace
{
  // Checks the decision about a request without a server: an ImageFaults is built from a
  // percentage and a seed, and asked for the fate of made-up URIs. Shares are measured over many
  // slices and compared within a tolerance, while repeatability and the routes left alone are
  // checked exactly. The last test covers how the same two settings are parsed from the command
  // line.
  std::string SliceUri(int index, const char* kind)
  {
    return "/instances/" + std::to_string(100000 + index) + "-ab12cd34/" + kind;
  }

  // Fates of the CT loader's requests of a series of `count` slices.
  std::map<ImageFaults::Fate, int> CountFates(const ImageFaults& faults, int count)
  {
    // A fate that never occurs has no entry, and operator[] then reads it as 0.
    std::map<ImageFaults::Fate, int> counts;
    for (int i = 0; i < count; i++)
      counts[faults.Decide(SliceUri(i, "image-uint16"))]++;
    return counts;
  }
} // namespace

TEST(ImageFaults, KnowsTheImageRoutes)
{
  // The kind must be the last part of the path: "preview/more" is not an image, but a query such
  // as "?x=1" does not matter.
  const struct
  {
    const char* uri;
    bool image;
  } cases[] = {
      {"/instances/abc/preview", true},
      {"/instances/abc/image-uint16", true},
      {"/instances/abc/image-int16?x=1", true},
      {"/instances/abc/frames/0/image-uint16", true},
      {"/instances/abc/frames/3/preview", true},
      {"/web-viewer/instances/jpeg95-abc_0", true},
      {"/web-viewer/instances/jpeg-abc_0", true},
      {"/instances/abc", false},
      {"/instances/abc/tags", false},
      {"/instances/abc/file", false},
      {"/instances/abc/frames/0/raw", false},
      {"/instances/abc/preview/more", false},
      {"/series/abc/preview", false},
      {"/web-viewer/series/jpeg95-abc_0", false},
      {"/web-viewer/instances/png-abc_0", false},
      {"/krale-halvorin/index.html", false},
      {"/", false},
      {"", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(c.image, ImageFaults::IsImageUri(c.uri));
  }
}

TEST(ImageFaults, FailsTheChosenShareHalfWithErrorsHalfCutShort)
{
  // Large enough for the tolerances: 30 percent means about 3000 failures, and 0.02 allows 200
  // more or fewer.
  const int count = 10000;
  for (unsigned int percent : {0u, 1u, 30u, 50u, 100u})
  {
    SCOPED_TRACE(percent);
    std::map<ImageFaults::Fate, int> fates = CountFates(ImageFaults(percent, 7), count);
    const int failed = fates[ImageFaults::Fate_Error] + fates[ImageFaults::Fate_CutShort];
    EXPECT_NEAR(percent / 100.0, failed / double(count), 0.02);
    // The tolerance would let some failures pass at 0 percent and some served images at 100, so
    // both ends are checked exactly.
    if (percent == 0)
    {
      EXPECT_EQ(0, failed);
    }
    if (percent == 100)
    {
      EXPECT_EQ(count, failed);
    }
    // At 1 percent about 100 requests fail, too few for their split into halves to stay reliably
    // within 0.05.
    if (percent >= 30)
    {
      EXPECT_NEAR(0.5, fates[ImageFaults::Fate_Error] / double(failed), 0.05);
    }
  }
}

TEST(ImageFaults, FateDependsOnSeedAndUriOnly)
{
  // `again` is a separate object with the same settings: equal fates show that nothing is drawn at
  // construction.
  const ImageFaults faults(30, 42), again(30, 42), otherSeed(30, 43);
  int differences = 0;
  for (int i = 0; i < 200; i++)
  {
    const std::string uri = SliceUri(i, "preview");
    EXPECT_EQ(faults.Decide(uri), again.Decide(uri));
    EXPECT_EQ(faults.Decide(uri), faults.Decide(uri)); // a repeated request meets the same fate
    if (faults.Decide(uri) != otherSeed.Decide(uri))
      differences++;
  }
  // Independent fates at 30 percent would differ for about 93 of the 200 URIs, so 20 leaves a wide
  // margin.
  EXPECT_GT(differences, 20);

  // The preview and the exact image of one slice fail independently.
  int previewOnly = 0;
  for (int i = 0; i < 200; i++)
    if (faults.Decide(SliceUri(i, "preview")) != ImageFaults::Fate_Serve &&
        faults.Decide(SliceUri(i, "image-uint16")) == ImageFaults::Fate_Serve)
      previewOnly++;
  // Independence predicts about 42 slices (200 * 0.3 * 0.7). If the fate came from the slice alone
  // there would be none.
  EXPECT_GT(previewOnly, 10);
}

TEST(ImageFaults, LeavesOtherRoutesAndAnOffSwitchAlone)
{
  EXPECT_FALSE(ImageFaults().IsEnabled());
  EXPECT_EQ(ImageFaults::Fate_Serve, ImageFaults().Decide("/instances/abc/preview"));
  const ImageFaults all(100, 1);
  EXPECT_TRUE(all.IsEnabled());
  EXPECT_NE(ImageFaults::Fate_Serve, all.Decide("/instances/abc/preview"));
  EXPECT_EQ(ImageFaults::Fate_Serve, all.Decide("/instances/abc/file"));
  EXPECT_EQ(ImageFaults::Fate_Serve, all.Decide("/krale-halvorin/KraleHalvorin.wasm"));
}

TEST(ImageFaults, CommandLine)
{
  // The percentage is a whole number from 0 to 100, so "0.3" is refused and not taken as a share.
  // Both settings are 0 when not given.
  const struct
  {
    std::vector<std::string> arguments;
    bool valid;
    unsigned int percent;
    uint64_t seed;
  } cases[] = {
      {{"--dicom", "d"}, true, 0, 0},
      {{"--dicom", "d", "--fail-images", "30", "--fail-seed", "5"}, true, 30, 5},
      {{"--dicom", "d", "--fail-images", "100"}, true, 100, 0},
      {{"--dicom", "d", "--fail-images", "101"}, false, 0, 0},
      {{"--dicom", "d", "--fail-images", "0.3"}, false, 0, 0},
      {{"--dicom", "d", "--fail-images", "-1"}, false, 0, 0},
      {{"--dicom", "d", "--fail-images"}, false, 0, 0},
      {{"--dicom", "d", "--fail-seed", "x"}, false, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.arguments.back());
    ServerOptions options;
    std::string error;
    bool help = false;
    EXPECT_EQ(c.valid, ServerOptions::Parse(options, error, help, c.arguments));
    // An error text is set exactly when parsing fails.
    EXPECT_EQ(c.valid, error.empty());
    // After a failure the options are not compared, so their contents are left open.
    if (c.valid)
    {
      EXPECT_EQ(c.percent, options.failImagesPercent);
      EXPECT_EQ(c.seed, options.failSeed);
    }
  }
  EXPECT_NE(std::string::npos, ServerOptions::Usage("s").find("--fail-images PERCENT"));
}
