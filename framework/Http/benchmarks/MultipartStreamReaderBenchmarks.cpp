// Speed of the multipart reader on a 64 MiB body of 100 parts, next to the bare memmem scan
// for the same boundaries that any reader of such a body has to do.
#include "Http/MultipartStreamReader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

using namespace Velkora;

namespace
{
  const std::string kBoundary = "KraleBoundary7d3a9c41e2b84f06";
  const size_t kBodySize = 64u << 20;
  const int kParts = 100;

  // Parts of random bytes (as DICOM files are, to a text search) without "content-length", so
  // that the reader has to find each boundary.
  const std::string& GetBody()
  {
    static const std::string body = []
    {
      std::mt19937_64 random(1);
      const size_t partSize = kBodySize / kParts - 100;
      std::string s;
      s.reserve(kBodySize + 1024);
      for (int i = 0; i < kParts; i++)
      {
        s += "--" + kBoundary + "\r\nContent-Type: application/dicom\r\n\r\n";
        const size_t start = s.size();
        s.resize(start + partSize);
        for (size_t j = start; j + 8 <= s.size(); j += 8)
        {
          const uint64_t word = random();
          memcpy(&s[j], &word, 8);
        }
        s += "\r\n";
      }
      return s += "--" + kBoundary + "--\r\n";
    }();
    return body;
  }

  class CountingHandler : public MultipartStreamReader::IHandler
  {
  public:
    size_t parts_ = 0;
    size_t bytes_ = 0;

    void HandlePart(const HttpToolbox::Arguments&, const void*, size_t size) override
    {
      parts_++;
      bytes_ += size;
    }
  };

  void ReadInChunks(benchmark::State& state, size_t chunkSize)
  {
    const std::string& body = GetBody();
    for (auto _ : state)
    {
      CountingHandler handler;
      MultipartStreamReader reader(kBoundary);
      reader.SetHandler(handler);
      for (size_t pos = 0; pos < body.size(); pos += chunkSize)
      {
        reader.AddChunk(body.data() + pos, std::min(chunkSize, body.size() - pos));
      }
      reader.CloseStream();
      if (handler.parts_ != kParts || !reader.IsDone())
      {
        state.SkipWithError("wrong parts");
      }
      benchmark::DoNotOptimize(handler.bytes_);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  }
} // namespace

static void BM_MultipartReaderWholeBody(benchmark::State& state)
{
  ReadInChunks(state, GetBody().size());
}
BENCHMARK(BM_MultipartReaderWholeBody)->Unit(benchmark::kMillisecond);

// As an HTTP server hands a request body over.
static void BM_MultipartReaderChunks64KiB(benchmark::State& state)
{
  ReadInChunks(state, 64 << 10);
}
BENCHMARK(BM_MultipartReaderChunks64KiB)->Unit(benchmark::kMillisecond);

// The reference: every boundary found with memmem, nothing else.
static void BM_MultipartMemmemScan(benchmark::State& state)
{
  const std::string& body = GetBody();
  const std::string pattern = "--" + kBoundary;
  for (auto _ : state)
  {
    size_t found = 0;
    const char* p = body.data();
    const char* end = body.data() + body.size();
    while ((p = static_cast<const char*>(memmem(p, end - p, pattern.data(), pattern.size()))) !=
           nullptr)
    {
      found++;
      p += pattern.size();
    }
    if (found != kParts + 1)
    {
      state.SkipWithError("wrong boundaries");
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MultipartMemmemScan)->Unit(benchmark::kMillisecond);

// A lower bound of any scan: memchr for the boundary's first byte.
static void BM_MultipartMemchrScan(benchmark::State& state)
{
  const std::string& body = GetBody();
  for (auto _ : state)
  {
    size_t found = 0;
    const char* p = body.data();
    const char* end = body.data() + body.size();
    while ((p = static_cast<const char*>(memchr(p, 'K', end - p))) != nullptr)
    {
      found++;
      p++;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MultipartMemchrScan)->Unit(benchmark::kMillisecond);
