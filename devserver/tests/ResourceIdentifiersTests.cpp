// Tests of ResourceIdentifiers: identifiers derived from the UID chain.
#include "dicom/ResourceIdentifiers.h"

#include <gtest/gtest.h>

using namespace KraleDevServer;

TEST(ResourceIdentifiers, Sha1InFiveGroups)
{
  // The empty text is an ordinary input here: it has to give a complete identifier of five groups
  // of eight digits, not an empty string.
  EXPECT_EQ("da39a3ee-5e6b4b0d-3255bfef-95601890-afd80709",
            ResourceIdentifiers::HashToIdentifier(""));
  // Pins the text that is hashed for a series: patient ID, study UID and series UID joined by "|".
  // Another order or separator would change the identifier.
  EXPECT_EQ(ResourceIdentifiers::HashToIdentifier("P|1.2|1.2.3"),
            ResourceIdentifiers::Series("P", "1.2", "1.2.3"));
}

TEST(ResourceIdentifiers, EveryLevelHasItsOwnIdentifier)
{
  // All three UIDs are "1" on purpose, so only the length of the chain tells study, series and
  // instance apart.
  const std::string ids[] = {ResourceIdentifiers::Patient("P"),
                             ResourceIdentifiers::Study("P", "1"),
                             ResourceIdentifiers::Series("P", "1", "1"),
                             ResourceIdentifiers::Instance("P", "1", "1", "1")};
  for (size_t i = 0; i < 4; i++)
  {
    EXPECT_TRUE(ResourceIdentifiers::IsWellFormed(ids[i]));
    // Starting at i + 1 compares each of the six pairs once and no identifier with itself.
    for (size_t j = i + 1; j < 4; j++)
      EXPECT_NE(ids[i], ids[j]);
  }
  // The same UIDs under another patient are other resources.
  EXPECT_NE(ResourceIdentifiers::Study("P", "1"), ResourceIdentifiers::Study("Q", "1"));
}

TEST(ResourceIdentifiers, WellFormed)
{
  EXPECT_TRUE(ResourceIdentifiers::IsWellFormed("da39a3ee-5e6b4b0d-3255bfef-95601890-afd80709"));
  // The form is strict: upper-case digits fail, and so do 43 characters instead of 44.
  EXPECT_FALSE(ResourceIdentifiers::IsWellFormed("DA39A3EE-5e6b4b0d-3255bfef-95601890-afd80709"));
  EXPECT_FALSE(ResourceIdentifiers::IsWellFormed("da39a3ee-5e6b4b0d-3255bfef-95601890-afd8070"));
  EXPECT_FALSE(ResourceIdentifiers::IsWellFormed("../../../etc/passwd"));
}
