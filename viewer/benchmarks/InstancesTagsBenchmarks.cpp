// Reading the tags of every instance of a 300-slice CT series as the series loader does (the
// "instances-tags" answer parsed, each instance's tags read into a tag map and its parameters),
// next to JsonCpp's bare parse of the same document.
#include "Volumes/DicomInstanceParameters.h"

#include "DicomFormat/DicomMap.h"
#include "Toolbox/Toolbox.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
  // Grows one instance's tags into a 300-instance JSON document, then times two ways of consuming
  // it. The full path parses the text, turns each member into a tag map and then into instance
  // parameters; the reference path stops after the JsonCpp parse. Both read the same cached
  // string, and the first benchmark also runs the bare parse itself to report its own time as a
  // multiple of it.
  const int SliceCount = 300;

  // The server's styled answer for the demo CT series grown to 300 slices: one demo slice's tags
  // repeated with their own UID, instance number and position, 1.25 mm apart.
  const std::string& InstancesTagsDocument()
  {
    static const std::string document = []
    {
      // KRALE_BENCHMARK_DATA has to be a string literal, since it is joined to the file name by
      // the preprocessor's literal concatenation. A file that cannot be opened leaves the text
      // empty, which ends in the exception below.
      std::ifstream file(KRALE_BENCHMARK_DATA "/DemoCtInstanceTags.json");
      std::stringstream content;
      content << file.rdbuf();
      Json::Value slice;
      if (!Velkora::Toolbox::ReadJson(slice, content.str()) || !slice.isObject())
      {
        throw std::runtime_error("cannot read DemoCtInstanceTags.json");
      }

      Json::Value series(Json::objectValue);
      for (int i = 0; i < SliceCount; i++)
      {
        // The positions run from -187.5 for i = 0 to 186.25 for i = 299. The same text goes into
        // the third component of 0020,0032 and into 0020,1041, so the two agree.
        const std::string z = std::to_string(-187.5 + 1.25 * i);
        slice["0008,0018"]["Value"] = "2.25.1467041996642939320416320384315514" + std::to_string(i);
        slice["0020,0013"]["Value"] = std::to_string(i + 1);
        slice["0020,0032"]["Value"] = "-229.55078125\\-229.55078125\\" + z;
        slice["0020,1041"]["Value"] = z;
        // Assignment copies the slice, so changing it on the next pass leaves the stored members
        // alone. Starting at 100000 keeps the suffix at six digits; JsonCpp iterates members in
        // key order, which is therefore slice order.
        series["6b358999-99706215-45eaed73-21044749-" + std::to_string(100000 + i)] = slice;
      }
      std::string styled;
      Velkora::Toolbox::WriteStyledJson(styled, series);
      return styled;
    }();
    return document;
  }

  void BareParse(const std::string& document)
  {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value json;
    std::string errors;
    const bool parsed =
        reader->parse(document.data(), document.data() + document.size(), &json, &errors);
    // Both results are marked as used so that the optimiser cannot discard the parse.
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(json.size());
  }

  double BareParseSeconds(const std::string& document)
  {
    const int iterations = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++)
    {
      BareParse(document);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
  }

  void BM_InstancesTags300IntoParameters(benchmark::State& state)
  {
    const std::string& document = InstancesTagsDocument();
    // Read before the loop and again after it, so the total includes destroying the JSON tree and
    // the parameters at the end of each pass. The bare parse likewise frees its tree inside its
    // timed loop.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
      Json::Value json;
      Velkora::Toolbox::ReadJson(json, document);
      std::vector<std::unique_ptr<VelkoraKrale::DicomInstanceParameters>> slices;
      slices.reserve(json.size());
      for (Json::Value::const_iterator it = json.begin(); it != json.end(); ++it)
      {
        Velkora::DicomMap tags;
        tags.ReadFromTagsJson(*it, false, false);
        slices.emplace_back(new VelkoraKrale::DicomInstanceParameters(tags));
        slices.back()->SetInstanceId(it.name());
      }
      benchmark::DoNotOptimize(slices.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["x_bare_parse"] =
        (elapsed.count() / static_cast<double>(state.iterations())) / BareParseSeconds(document);
    state.counters["MB"] = static_cast<double>(document.size()) / 1e6;
    // Counts instances rather than documents, 300 per pass, so the reported rate is instances per
    // second in both benchmarks.
    state.SetItemsProcessed(state.iterations() * SliceCount);
  }
  BENCHMARK(BM_InstancesTags300IntoParameters)->Unit(benchmark::kMillisecond);

  void BM_InstancesTags300BareJsonParse(benchmark::State& state)
  {
    const std::string& document = InstancesTagsDocument();
    for (auto _ : state)
    {
      BareParse(document);
    }
    state.SetItemsProcessed(state.iterations() * SliceCount);
  }
  BENCHMARK(BM_InstancesTags300BareJsonParse)->Unit(benchmark::kMillisecond);
} // namespace
