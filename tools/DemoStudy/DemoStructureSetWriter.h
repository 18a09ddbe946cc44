// Writes the RT structure set of the demo study, contoured on the CT slices.
#pragma once

#include <string>

namespace KraleDemo
{
  class DemoStructureSetWriter
  {
  public:
    // Number of points of each contour of a structure (DemoStructure value).
    static unsigned GetPointsPerContour(unsigned structure);

    // Writes DemoStudyLayout::STRUCTURE_SET_FILE into the existing folder "folder".
    static void Write(const std::string& folder);
  };
} // namespace KraleDemo
