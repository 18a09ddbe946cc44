// Tests of the deterministic UIDs of the demo study.
#include "DemoUidGenerator.h"

#include <gtest/gtest.h>
#include <set>

using KraleDemo::DemoUidGenerator;

TEST(DemoUidGenerator, FormatUnsigned128)
{
  struct Case
  {
    unsigned char bytes[16];
    const char* expected;
  };
  const Case cases[] = {
      {{0}, "0"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, "256"},
      {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "18446744073709551616"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff},
       "340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, DemoUidGenerator::FormatUnsigned128(c.bytes));
  }
}

TEST(DemoUidGenerator, UidsAreValidDeterministicAndDistinct)
{
  std::set<std::string> seen;
  for (int i = 0; i < 500; i++)
  {
    const std::string name = "ct/instance/" + std::to_string(i);
    const std::string uid = DemoUidGenerator::MakeUid(name);
    EXPECT_EQ(uid, DemoUidGenerator::MakeUid(name));
    ASSERT_EQ(0u, uid.find("2.25."));
    EXPECT_LE(uid.size(), 64u);
    EXPECT_NE('0', uid[5]) << "no leading zero in a UID component: " << uid;
    EXPECT_EQ(std::string::npos, uid.find_first_not_of("0123456789.")) << uid;
    EXPECT_TRUE(seen.insert(uid).second) << uid;
  }
}

TEST(DemoUidGenerator, StudyUidIsPinned)
{
  // Tests elsewhere and saved viewer links name the demo study by this UID; changing the name
  // scheme or the namespace must be a deliberate decision.
  EXPECT_EQ("2.25.135614878329473626164975298108961576010", DemoUidGenerator::MakeUid("study"));
}
