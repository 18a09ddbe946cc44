// Native benchmarks of the image readers and conversions, each beside the bare call it wraps,
// followed by a table of their ratios.
#include "ImagesBenchmarkCases.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
  // Remembers the mean time of every run while printing as usual.
  class RecordingReporter : public benchmark::ConsoleReporter
  {
  public:
    std::map<std::string, double> microseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
      for (const Run& run : runs)
      {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        {
          microseconds[run.benchmark_name()] =
              run.real_accumulated_time * 1e6 / static_cast<double>(run.iterations);
        }
      }
      ConsoleReporter::ReportRuns(runs);
    }
  };
} // namespace

int main(int argc, char** argv)
{
  std::vector<Velkora::ImagesBenchmarkCase> cases;
  Velkora::GetImagesBenchmarkCases(cases);
  for (const Velkora::ImagesBenchmarkCase& c : cases)
  {
    const std::function<void()> wrapped = c.wrapped;
    const std::function<void()> bare = c.bare;
    benchmark::RegisterBenchmark((c.name + " [framework]").c_str(),
                                 [wrapped](benchmark::State& state)
                                 {
                                   for (auto _ : state)
                                   {
                                     wrapped();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((c.name + " [" + c.bareName + "]").c_str(),
                                 [bare](benchmark::State& state)
                                 {
                                   for (auto _ : state)
                                   {
                                     bare();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
  }

  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<Velkora::ImagesBenchmarkCase> measured;
  std::vector<double> wrappedTimes;
  std::vector<double> bareTimes;
  for (const Velkora::ImagesBenchmarkCase& c : cases)
  {
    auto w = reporter.microseconds.find(c.name + " [framework]");
    auto b = reporter.microseconds.find(c.name + " [" + c.bareName + "]");
    if (w != reporter.microseconds.end() && b != reporter.microseconds.end())
    {
      measured.push_back(c);
      wrappedTimes.push_back(w->second);
      bareTimes.push_back(b->second);
    }
  }
  Velkora::PrintImagesBenchmarkTable(measured, wrappedTimes, bareTimes);
  benchmark::Shutdown();
  return 0;
}
