// WebAssembly benchmarks of the image readers and conversions under Node.js, printing the same
// table as the native ImagesBenchmarks.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

int main()
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  Velkora::GetImagesBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCasesWasm(cases);
}
