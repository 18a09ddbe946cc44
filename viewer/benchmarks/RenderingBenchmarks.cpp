// Native benchmarks of the renderers' CPU work, with their ratios to the bare copies.
#include "RenderingBenchmarkCases.h"

int main(int argc, char** argv)
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  VelkoraKrale::GetRenderingBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCases(argc, argv, cases);
}
