// Writes the whole demo study into a folder and describes what it wrote.
#pragma once

#include <ostream>
#include <string>

namespace KraleDemo
{
  class DemoStudyGenerator
  {
  public:
    // Creates "folder" (and its parents) if needed and writes the CT slices, the structure set
    // and the dose into it, overwriting earlier files of the same names. threads: 0 means one
    // per processor, at most 8.
    static void Generate(const std::string& folder, unsigned threads);

    // Prints the identities and sizes of the study as a JSON object, for scripts and tests.
    static void PrintSummary(std::ostream& output);
  };
} // namespace KraleDemo
