// Writes the multi-frame RT dose of the demo study on its own coarse grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KraleDemo
{
  class DemoDoseWriter
  {
  public:
    // The stored values of every frame (dose in Gy / DoseGridScaling), frames from the lowest z
    // upwards, rows top to bottom.
    static void ComputeValues(std::vector<uint32_t>& values);

    // Writes DemoStudyLayout::DOSE_FILE into the existing folder "folder".
    static void Write(const std::string& folder);
  };
} // namespace KraleDemo
