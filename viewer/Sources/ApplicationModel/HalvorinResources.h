// The data embedded in the viewer module: its font and the dose colour map.
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace HalvorinResources
  {
    enum ResourceId
    {
      FONT = 0,      // a TrueType font
      COLOUR_MAP = 1 // 256 red, green, blue entries
    };

    // ErrorCode_ParameterOutOfRange for another number.
    void GetResource(std::string& target, int id);
  } // namespace HalvorinResources
} // namespace VelkoraKrale
