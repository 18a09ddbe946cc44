// Speed of the Base64 decoding that every JPEG preview of the CT loader goes through, next to
// memcpy of the same bytes, and of the other byte-level toolbox paths run on whole payloads.
#include "Toolbox/Toolbox.h"
#include "Toolbox/benchmarks/EncodingsBenchmarkPayload.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  const std::string& JpegBytes()
  {
    static const std::string bytes = MakeJpegLikeBytes(kJpegPayloadSize);
    return bytes;
  }

  const std::string& JpegBase64()
  {
    static const std::string base64 = []
    {
      std::string result;
      Toolbox::EncodeBase64(result, JpegBytes());
      return result;
    }();
    return base64;
  }

  // Seconds per memcpy of the decoded bytes, for the ratio reported beside the decoding.
  double MemcpySeconds()
  {
    const std::string& source = JpegBytes();
    std::vector<char> target(source.size());
    const int iterations = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      memcpy(target.data(), source.data(), source.size());
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  void BM_DecodeBase64Jpeg200kB(benchmark::State& state)
  {
    const std::string& base64 = JpegBase64();
    std::string decoded;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
      Toolbox::DecodeBase64(decoded, base64);
      benchmark::DoNotOptimize(decoded.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * JpegBytes().size());
    state.counters["x_memcpy"] =
        (elapsed.count() / static_cast<double>(state.iterations())) / MemcpySeconds();
  }
  BENCHMARK(BM_DecodeBase64Jpeg200kB);

  void BM_MemcpyJpeg200kB(benchmark::State& state)
  {
    const std::string& source = JpegBytes();
    std::vector<char> target(source.size());
    for (auto _ : state)
    {
      memcpy(target.data(), source.data(), source.size());
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
  }
  BENCHMARK(BM_MemcpyJpeg200kB);

  void BM_DecodeDataUriSchemeJpeg200kB(benchmark::State& state)
  {
    const std::string uri = "data:image/jpeg;base64," + JpegBase64();
    std::string mime;
    std::string content;
    for (auto _ : state)
    {
      benchmark::DoNotOptimize(Toolbox::DecodeDataUriScheme(mime, content, uri));
    }
    state.SetBytesProcessed(state.iterations() * JpegBytes().size());
  }
  BENCHMARK(BM_DecodeDataUriSchemeJpeg200kB);

  void BM_EncodeBase64Jpeg200kB(benchmark::State& state)
  {
    std::string encoded;
    for (auto _ : state)
    {
      Toolbox::EncodeBase64(encoded, JpegBytes());
      benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(state.iterations() * JpegBytes().size());
  }
  BENCHMARK(BM_EncodeBase64Jpeg200kB);

  void BM_ComputeMD5Jpeg200kB(benchmark::State& state)
  {
    std::string digest;
    for (auto _ : state)
    {
      Toolbox::ComputeMD5(digest, JpegBytes());
      benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(state.iterations() * JpegBytes().size());
  }
  BENCHMARK(BM_ComputeMD5Jpeg200kB);

  void BM_ComputeSHA1Jpeg200kB(benchmark::State& state)
  {
    std::string digest;
    for (auto _ : state)
    {
      Toolbox::ComputeSHA1(digest, JpegBytes());
      benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(state.iterations() * JpegBytes().size());
  }
  BENCHMARK(BM_ComputeSHA1Jpeg200kB);

  // A structure set's ROI names, as a view's text layers convert them.
  void BM_ConvertToUtf8Latin1Names(benchmark::State& state)
  {
    std::string names;
    while (names.size() < 4096)
    {
      names += "PTV_H\xe9pat\xeeque\\Moelle \xe9pini\xe8re\\";
    }
    for (auto _ : state)
    {
      benchmark::DoNotOptimize(Toolbox::ConvertToUtf8(names, Encoding_Latin1, false));
    }
    state.SetBytesProcessed(state.iterations() * names.size());
  }
  BENCHMARK(BM_ConvertToUtf8Latin1Names);
} // namespace
