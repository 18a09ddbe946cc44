// The same benchmarks of the renderers' CPU work under Node.js.
#include "RenderingBenchmarkCases.h"

int main()
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  VelkoraKrale::GetRenderingBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCasesWasm(cases);
}
