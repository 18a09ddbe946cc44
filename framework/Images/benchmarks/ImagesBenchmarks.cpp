// Native benchmarks of the image readers and conversions, each beside the bare call it wraps,
// followed by a table of their ratios.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

int main(int argc, char** argv)
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  Velkora::GetImagesBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCases(argc, argv, cases);
}
