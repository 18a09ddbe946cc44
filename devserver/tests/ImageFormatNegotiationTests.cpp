// Tests of ImageFormatNegotiation: the image encoding chosen from an "Accept" header.
#include "images/ImageFormatNegotiation.h"

#include "common/HttpError.h"

#include <gtest/gtest.h>

using namespace KraleDevServer;

TEST(ImageFormatNegotiation, ChoosesFromTheAcceptHeader)
{
  struct Case
  {
    const char* accept;
    bool jpeg;
    ImageFormat expected;
  };
  const Case cases[] = {
      {"", true, ImageFormat_Png},
      {"image/x-portable-arbitrarymap", false, ImageFormat_Pam},
      {"image/png", true, ImageFormat_Png},
      {"image/jpeg", true, ImageFormat_Jpeg},
      {"*/*", true, ImageFormat_Png},
      {"image/*", false, ImageFormat_Png},
      {"image/jpeg, image/png", true, ImageFormat_Jpeg},      // the first named wins a tie
      {"image/jpeg;q=0.5, image/png", true, ImageFormat_Png}, // a higher quality wins
      {"image/jpeg, */*;q=0.1", false, ImageFormat_Png},      // no JPEG of 16-bit images
      {"image/png;q=0, */*", true, ImageFormat_Pam},          // q=0 refuses PNG
      {"text/html, image/avif, image/*, */*;q=0.8", true, ImageFormat_Png},
      {"IMAGE/X-PORTABLE-ARBITRARYMAP", false, ImageFormat_Pam},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.accept);
    EXPECT_EQ(c.expected, ImageFormatNegotiation::Choose(c.accept, c.jpeg));
  }
}

TEST(ImageFormatNegotiation, NothingAcceptableFallsBackToPng)
{
  const std::pair<const char*, bool> cases[] = {
      {"text/html", true}, {"image/jpeg", false}, {"image/png;q=0", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(ImageFormat_Png, ImageFormatNegotiation::Choose(c.first, c.second));
  }
}
