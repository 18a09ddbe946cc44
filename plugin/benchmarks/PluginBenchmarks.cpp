// Throughput of the plug-in's file serving: the built library loaded as the server loads it, each
// request answered through its registered REST callback and a fake host that keeps no bodies.
#include "FakeHost.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace VelkoraPlugins::Testing;

namespace
{
  // The size of the module that the plug-in's documentation quotes, to compare with ours.
  const double QUOTED_MODULE_SIZE = 2212660;

  // Loaded once for the whole run: the plug-in accepts one context per load.
  class LoadedPlugin
  {
  private:
    FakeHost host_;

  public:
    LoadedPlugin()
    {
      void* handle = dlopen(KRALE_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr)
      {
        fprintf(stderr, "Cannot load %s: %s\n", KRALE_PLUGIN_LIBRARY, dlerror());
        exit(1);
      }

      typedef int32_t (*Initialize)(VelkoraPluginContext*);
      Initialize initialize =
          reinterpret_cast<Initialize>(dlsym(handle, "VelkoraPluginInitialize"));
      if (initialize == nullptr || initialize(host_.GetContext()) != 0)
      {
        fprintf(stderr, "The plug-in did not start\n");
        exit(1);
      }

      // Only what the requests need: no copy of the answered bodies, no growing call log.
      host_.SetRecordBodies(false);
    }

    FakeHost& GetHost() { return host_; }

    static LoadedPlugin& Get()
    {
      static LoadedPlugin plugin;
      return plugin;
    }
  };

  void ServeRoute(benchmark::State& state, const char* path)
  {
    FakeHost& host = LoadedPlugin::Get().GetHost();
    host.SetRecording(true);
    VelkoraPluginRestCallback callback = host.FindRestCallback(path);
    RestReply probe = host.CallRestCallback(callback, VelkoraPluginHttpMethod_Get, path);
    host.SetRecording(false);
    host.ClearCalls();
    if (callback == nullptr || probe.result != 0 || probe.answers.size() != 1)
    {
      state.SkipWithError("the route does not answer");
      return;
    }
    const size_t size = probe.answers[0].bodySize;

    VelkoraPluginHttpRequest request = {};
    request.method = VelkoraPluginHttpMethod_Get;
    VelkoraPluginRestOutput* output = reinterpret_cast<VelkoraPluginRestOutput*>(0x10);

    for (auto _ : state)
    {
      if (callback(output, path, &request) != 0)
      {
        state.SkipWithError("a request failed");
        break;
      }
    }

    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["file_bytes"] = static_cast<double>(size);
    if (std::string(path).find(".wasm") != std::string::npos)
    {
      state.counters["quoted_module_bytes"] = QUOTED_MODULE_SIZE;
      static bool printed = false; // the counters print abbreviated sizes: once, exactly
      if (!printed)
      {
        printf("Module HalvorinWasm.wasm: %zu bytes (quoted: %.0f bytes)\n", size,
               QUOTED_MODULE_SIZE);
        printed = true;
      }
    }
  }
} // namespace

BENCHMARK_CAPTURE(ServeRoute, index_html, "/krale-halvorin/index.html");
BENCHMARK_CAPTURE(ServeRoute, launcher_js, "/krale-halvorin/HalvorinWasmApp.js");
BENCHMARK_CAPTURE(ServeRoute, module_loader_js, "/krale-halvorin/HalvorinWasm.js");
BENCHMARK_CAPTURE(ServeRoute, module_wasm, "/krale-halvorin/HalvorinWasm.wasm");
