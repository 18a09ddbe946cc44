// Cost of a log statement: disabled ones sit on every hot path, enabled ones hold the lock.
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

using namespace Velkora::Logging;

namespace
{
  // Accepts everything and keeps nothing: the formatting and the locking are all that is measured.
  class DiscardBuffer : public std::streambuf
  {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  };

  DiscardBuffer discardBuffer_;
  std::ostream discard_(&discardBuffer_);

  // Set up by the first thread only; the others wait at the start of the loop.
  void SetUp(const benchmark::State& state)
  {
    if (state.thread_index() == 0)
    {
      Initialize();
      SetErrorWarnInfoLoggingStreams(discard_, discard_, discard_);
      EnableInfoLevel(true);
    }
  }

  void TearDown(const benchmark::State& state)
  {
    if (state.thread_index() == 0)
    {
      EnableInfoLevel(false);
      Finalize();
    }
  }
} // namespace

static void BM_DisabledTrace(benchmark::State& state)
{
  SetUp(state);
  const std::string text(100, 'x');
  for (auto _ : state)
  {
    CLOG(TRACE, HTTP) << "request " << text << " took " << 1.25 << " ms";
  }
  TearDown(state);
}
BENCHMARK(BM_DisabledTrace);

static void BM_EnabledInfoStandAlone(benchmark::State& state)
{
  SetUp(state);
  const std::string text(100, 'x');
  for (auto _ : state)
  {
    CLOG(INFO, HTTP) << "request " << text << " took " << 1.25 << " ms";
  }
  TearDown(state);
}
BENCHMARK(BM_EnabledInfoStandAlone);
BENCHMARK(BM_EnabledInfoStandAlone)->Threads(4);
