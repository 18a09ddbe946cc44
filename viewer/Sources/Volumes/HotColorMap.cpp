#include "Volumes/HotColorMap.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace HotColorMap
  {
    namespace
    {
      // Red saturates at this fraction of the scale, green at the next one.
      const double RED_END = 0.365079;
      const double GREEN_END = 0.746032;
      const double RED_START = 0.0416;

      // Going through unsigned char keeps the bit pattern of values above 127 where char is
      // signed.
      char ToByte(double value)
      {
        return static_cast<char>(static_cast<unsigned char>(std::lround(value * 255.0)));
      }
    } // namespace

    void Generate(std::string& target)
    {
      target.resize(768);
      for (unsigned int i = 0; i < 256; i++)
      {
        const double x = i / 255.0;
        // Entry 0 is (11, 0, 0), since 0.0416 * 255 rounds to 11. Entry 128 has x = 0.502: red is
        // full, green is 0.137 / 0.381 = 0.359, byte 92, and blue is still 0.
        const double red = std::min(1.0, RED_START + (1.0 - RED_START) * x / RED_END);
        const double green =
            x <= RED_END ? 0.0 : std::min(1.0, (x - RED_END) / (GREEN_END - RED_END));
        const double blue = x <= GREEN_END ? 0.0 : (x - GREEN_END) / (1.0 - GREEN_END);
        target[3 * i] = ToByte(red);
        target[3 * i + 1] = ToByte(green);
        target[3 * i + 2] = ToByte(blue);
      }
    }
  } // namespace HotColorMap
} // namespace VelkoraKrale
