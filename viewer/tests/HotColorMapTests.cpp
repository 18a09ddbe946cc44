// The dose colour map's entries.
#include "Volumes/HotColorMap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
  // Entry i occupies bytes 3i to 3i+2. The casts matter where char is signed: a byte of 255 would
  // otherwise print as -1.
  std::string Entry(const std::string& map, unsigned int i)
  {
    return std::to_string(static_cast<unsigned char>(map[3 * i])) + "," +
           std::to_string(static_cast<unsigned char>(map[3 * i + 1])) + "," +
           std::to_string(static_cast<unsigned char>(map[3 * i + 2]));
  }
} // namespace

TEST(HotColorMap, EntriesRunFromDarkRedThroughYellowToWhite)
{
  std::string map;
  VelkoraKrale::HotColorMap::Generate(map);
  // 256 entries of 3 bytes make 768. This is an ASSERT because the reads below index the map up to
  // byte 767.
  ASSERT_EQ(768u, map.size());

  EXPECT_EQ("11,0,0", Entry(map, 0));
  // Entry 94 is the first with green, one step after red alone is full at entry 93.
  EXPECT_EQ("255,2,0", Entry(map, 94));
  EXPECT_EQ("255,255,255", Entry(map, 255));
  EXPECT_EQ("255,0,0", Entry(map, 93)); // red saturated, green not started

  // Each channel never decreases along the map.
  for (unsigned int i = 1; i < 256; i++)
    for (unsigned int c = 0; c < 3; c++)
      EXPECT_LE(static_cast<unsigned char>(map[3 * (i - 1) + c]),
                static_cast<unsigned char>(map[3 * i + c]))
          << i << " " << c;
}
