// Writes the CT series of the demo study, one file per axial slice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KraleDemo
{
  class DemoCtSeriesWriter
  {
  public:
    // The stored values (HU + 1024, 12 bits) of one slice, rows top to bottom.
    // instanceNumber: 1 to DemoStudyLayout::CT_SLICES.
    static void ComputePixels(std::vector<uint16_t>& pixels, unsigned instanceNumber);

    // Writes DemoStudyLayout::GetCtFileName(instanceNumber) into the existing folder "folder".
    static void WriteSlice(const std::string& folder, unsigned instanceNumber);

    // Writes every slice, spreading them over "threads" threads (at least one). The files do not
    // depend on the number of threads.
    static void WriteSeries(const std::string& folder, unsigned threads);
  };
} // namespace KraleDemo
