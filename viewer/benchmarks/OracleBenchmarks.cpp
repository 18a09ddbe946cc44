// Native benchmarks of the oracle's answer decoding, with their ratios to the bare calls.
#include "OracleBenchmarkCases.h"

int main(int argc, char** argv)
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  VelkoraKrale::GetOracleBenchmarkCases(cases);
  return Velkora::RunImagesBenchmarkCases(argc, argv, cases);
}
