// The same benchmarks of the oracle's answer decoding under Node.js.
#include "OracleBenchmarkCases.h"

int main()
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  VelkoraKrale::GetOracleBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCasesWasm(cases);
}
