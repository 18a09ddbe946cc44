// Runs benchmark cases with Google Benchmark, then prints the table of their ratios.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include <benchmark/benchmark.h>

#include <map>

namespace Velkora
{
  namespace
  {
    // Remembers the mean time of every run while printing as usual.
    class RecordingReporter : public benchmark::ConsoleReporter
    {
    public:
      // Keyed by the full benchmark name, which RunImagesBenchmarkCases rebuilds to find each
      // time.
      std::map<std::string, double> microseconds;

      void ReportRuns(const std::vector<Run>& runs) override
      {
        for (const Run& run : runs)
        {
          // Skips aggregates such as the mean or median of repetitions, and runs without
          // iterations, which would divide by zero.
          if (run.run_type == Run::RT_Iteration && run.iterations > 0)
          {
            // The accumulated time is a total in seconds: 0.5 s over 1000 iterations gives 500
            // microseconds. A later run of the same name replaces the earlier one.
            microseconds[run.benchmark_name()] =
                run.real_accumulated_time * 1e6 / static_cast<double>(run.iterations);
          }
        }
        ConsoleReporter::ReportRuns(runs);
      }
    };

    // The function is captured by value because the benchmark runs later, from
    // RunSpecifiedBenchmarks.
    void Register(const std::string& name, const std::function<void()>& f)
    {
      benchmark::RegisterBenchmark(name.c_str(),
                                   [f](benchmark::State& state)
                                   {
                                     for (auto _ : state)
                                     {
                                       f();
                                     }
                                   })
          ->Unit(benchmark::kMicrosecond);
    }
  } // namespace

  int RunImagesBenchmarkCases(int argc, char** argv, const std::vector<ImagesBenchmarkCase>& cases)
  {
    for (const ImagesBenchmarkCase& c : cases)
    {
      // The suffixes keep the two sides of a case apart in the map, and must stay identical to
      // those of the lookups below.
      Register(c.name + " [framework]", c.wrapped);
      Register(c.name + " [" + c.bareName + "]", c.bare);
    }

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<ImagesBenchmarkCase> measured;
    std::vector<double> wrappedTimes;
    std::vector<double> bareTimes;
    for (const ImagesBenchmarkCase& c : cases)
    {
      auto w = reporter.microseconds.find(c.name + " [framework]");
      auto b = reporter.microseconds.find(c.name + " [" + c.bareName + "]");
      // A filter on the command line may leave out either side. A case enters the table only with
      // both times, which keeps the three vectors aligned by index.
      if (w != reporter.microseconds.end() && b != reporter.microseconds.end())
      {
        measured.push_back(c);
        wrappedTimes.push_back(w->second);
        bareTimes.push_back(b->second);
      }
    }
    PrintImagesBenchmarkTable(measured, wrappedTimes, bareTimes);
    benchmark::Shutdown();
    return 0;
  }
} // namespace Velkora
