// Fetches from the string cache, hits and misses, by 1 and 8 threads sharing one cache.
#include "Cache/MemoryStringCache.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  const int KEYS = 1024;

  // One cache for every thread of a run: the figures include the contention on its locks.
  MemoryStringCache& GetFilledCache()
  {
    static MemoryStringCache* cache = []
    {
      MemoryStringCache* c = new MemoryStringCache;
      for (int i = 0; i < KEYS; i++)
      {
        c->Add("key-" + std::to_string(i), std::string(4096, 'x'));
      }
      return c;
    }();
    return *cache;
  }

  std::vector<std::string> MakeKeys(const char* prefix)
  {
    std::vector<std::string> keys;
    for (int i = 0; i < KEYS; i++)
    {
      keys.push_back(prefix + std::to_string(i));
    }
    return keys;
  }

  void Fetch(benchmark::State& state, const char* prefix, bool expected)
  {
    MemoryStringCache& cache = GetFilledCache();
    const std::vector<std::string> keys = MakeKeys(prefix);
    std::string value;
    size_t i = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state)
    {
      if (cache.Fetch(value, keys[i++ % keys.size()]) != expected)
      {
        state.SkipWithError("unexpected cache answer");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }

  void BM_MemoryStringCacheHit(benchmark::State& state)
  {
    Fetch(state, "key-", true);
  }

  void BM_MemoryStringCacheMiss(benchmark::State& state)
  {
    Fetch(state, "absent-", false);
  }
} // namespace

BENCHMARK(BM_MemoryStringCacheHit)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MemoryStringCacheMiss)->Threads(1)->Threads(8)->UseRealTime();
