# The in-memory caches (LRU index, object, string and page caches, shared archive), with their
# tests and benchmarks. Included by the framework's CMakeLists.txt once VelkoraFramework exists.

target_sources(VelkoraFramework PRIVATE
  Cache/MemoryObjectCache.cpp
  Cache/MemoryStringCache.cpp
  Cache/SharedArchive.cpp
  Deprecated/MemoryCache.cpp
)

if(NOT EMSCRIPTEN)
  add_executable(CacheTests
    Cache/tests/LeastRecentlyUsedIndexTests.cpp
    Deprecated/tests/MemoryCacheTests.cpp
    Cache/tests/MemoryObjectCacheTests.cpp
    Cache/tests/SharedArchiveTests.cpp)
  target_link_libraries(CacheTests PRIVATE VelkoraFramework KraleWarnings GTest::gtest_main)
  krale_add_gtest(CacheTests framework THREADED TIMEOUT 60)
endif()

if(NOT EMSCRIPTEN AND KRALE_BUILD_BENCHMARKS)
  add_executable(CacheBenchmarks Cache/benchmarks/CacheBenchmarks.cpp)
  target_link_libraries(CacheBenchmarks PRIVATE VelkoraFramework benchmark::benchmark_main)
endif()
