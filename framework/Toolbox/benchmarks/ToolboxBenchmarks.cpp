// Speed of the toolbox paths that the loaders and the REST layer run on every answer.
#include "Toolbox/Toolbox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  // A query string as a browser sends it for a series of UIDs: mostly escapes.
  std::string MakePercentHeavyUrl(size_t size)
  {
    std::string url = "/krale-halvorin/index.html?ctseries=";
    while (url.size() < size)
    {
      url += "1.2.840.113619%2E2%2E55%2E3%2B%5C%C3%A9%20+";
    }
    return url;
  }

  // A DICOM multi-value such as the positions of a dose grid's frames.
  std::string MakeMultiValue(int count)
  {
    std::string value;
    value.reserve(count * 8);
    for (int i = 0; i < count; i++)
    {
      if (i > 0)
      {
        value += '\\';
      }
      value += std::to_string(-250.0 + 0.25 * i);
    }
    return value;
  }

  // A document shaped like the server's full tag JSON of one instance, of about `size` bytes.
  std::string MakeFullTagJson(size_t size)
  {
    std::string json = "{\n";
    char tag[16];
    unsigned int element = 0;
    bool first = true;
    while (json.size() < size)
    {
      if (!first)
      {
        json += ",\n";
      }
      first = false;

      std::snprintf(tag, sizeof(tag), "%04x,%04x", 0x0008 + (element >> 12), element & 0xffff);
      element++;

      json += "  \"";
      json += tag;
      json += "\" : {\n    \"Name\" : \"";
      if (element % 16 == 0)
      {
        json += "ReferencedSOPSequence\",\n    \"Type\" : \"Sequence\",\n    \"Value\" : [ "
                "{ \"0008,1150\" : { \"Name\" : \"ReferencedSOPClassUID\", \"Type\" : "
                "\"String\", \"Value\" : \"1.2.840.10008.5.1.4.1.1.2\" } } ]\n  }";
      }
      else if (element % 16 == 1)
      {
        json += "PixelData\",\n    \"Type\" : \"TooLong\",\n    \"Value\" : null\n  }";
      }
      else
      {
        json += "ImagePositionPatient\",\n    \"Type\" : \"String\",\n    \"Value\" : "
                "\"-249.51171875\\\\-427.51171875\\\\-" +
                std::to_string(element) + ".5\"\n  }";
      }
    }
    json += "\n}\n";
    return json;
  }

  void BM_UrlDecode(benchmark::State& state)
  {
    const std::string source = MakePercentHeavyUrl(state.range(0));
    for (auto _ : state)
    {
      std::string s = source;
      Toolbox::UrlDecode(s);
      benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
  }
  BENCHMARK(BM_UrlDecode)->Arg(256)->Arg(64 << 10);

  void BM_UriEncode(benchmark::State& state)
  {
    std::string source = MakePercentHeavyUrl(state.range(0));
    Toolbox::UrlDecode(source);
    std::string target;
    for (auto _ : state)
    {
      Toolbox::UriEncode(target, source);
      benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
  }
  BENCHMARK(BM_UriEncode)->Arg(64 << 10);

  void BM_TokenizeDicomMultiValue(benchmark::State& state)
  {
    const std::string source = MakeMultiValue(static_cast<int>(state.range(0)));
    std::vector<std::string> tokens;
    for (auto _ : state)
    {
      Toolbox::TokenizeString(tokens, source, '\\');
      benchmark::DoNotOptimize(tokens.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * source.size());
  }
  BENCHMARK(BM_TokenizeDicomMultiValue)->Arg(3)->Arg(10000);

  void BM_SplitUriComponents(benchmark::State& state)
  {
    const std::string uri = "/instances/0a9b3153-6e7cb8c2-ab5e5a7c-4e8d11d1-3f2b6a2e/frames/0/"
                            "raw?quality=90&ctseries=1.2.3";
    std::vector<std::string> components;
    for (auto _ : state)
    {
      Toolbox::SplitUriComponents(components, uri);
      benchmark::DoNotOptimize(components.data());
    }
  }
  BENCHMARK(BM_SplitUriComponents);

  void BM_SplitLongUri(benchmark::State& state)
  {
    std::string uri;
    for (int i = 0; i < state.range(0); i++)
    {
      uri += "/component" + std::to_string(i);
    }
    std::vector<std::string> components;
    for (auto _ : state)
    {
      Toolbox::SplitUriComponents(components, uri);
      benchmark::DoNotOptimize(components.data());
    }
    state.SetBytesProcessed(state.iterations() * uri.size());
  }
  BENCHMARK(BM_SplitLongUri)->Arg(10000);

  void BM_ReadFullTagJson(benchmark::State& state)
  {
    const std::string source = MakeFullTagJson(state.range(0));
    Json::Value json;
    if (!Toolbox::ReadJson(json, source))
    {
      state.SkipWithError("the generated document does not parse");
      return;
    }
    for (auto _ : state)
    {
      Toolbox::ReadJson(json, source);
      benchmark::DoNotOptimize(&json);
    }
    state.SetBytesProcessed(state.iterations() * source.size());
    state.counters["members"] = json.size();
  }
  BENCHMARK(BM_ReadFullTagJson)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

  void BM_SimplifyFullTagJson(benchmark::State& state)
  {
    Json::Value source;
    Toolbox::ReadJson(source, MakeFullTagJson(state.range(0)));
    Json::Value target;
    for (auto _ : state)
    {
      Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Short);
      benchmark::DoNotOptimize(&target);
    }
  }
  BENCHMARK(BM_SimplifyFullTagJson)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

  void BM_SubstituteVariables(benchmark::State& state)
  {
    std::string source;
    while (source.size() < static_cast<size_t>(state.range(0)))
    {
      source += "path=${ROOT}/series/${SERIES:-'none'}; ";
    }
    const std::map<std::string, std::string> dictionary = {{"ROOT", "/var/lib/velkora"}};
    for (auto _ : state)
    {
      std::string result = Toolbox::SubstituteVariables(source, dictionary);
      benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * source.size());
  }
  BENCHMARK(BM_SubstituteVariables)->Arg(64 << 10);
} // namespace
