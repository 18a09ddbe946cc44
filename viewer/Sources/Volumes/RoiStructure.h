// One region of interest of a structure set: its name, interpretation, display colour and
// contours.
#pragma once

#include "Volumes/ContourPolygon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class RoiStructure
  {
  public:
    std::string name;
    std::string interpretation;
    std::vector<ContourPolygon> polygons;
    uint8_t red = 255;
    uint8_t green = 0;
    uint8_t blue = 0;
  };
} // namespace VelkoraKrale
