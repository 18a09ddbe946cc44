# The in-memory caches (LRU index, object, string and page caches, shared archive), with their
# tests and benchmarks. Included by the framework's CMakeLists.txt.

add_library(VelkoraCache STATIC
  Cache/MemoryObjectCache.cpp
  Cache/MemoryStringCache.cpp
  Cache/SharedArchive.cpp
)
krale_framework_module(VelkoraCache)
target_link_libraries(VelkoraCache PUBLIC VelkoraCore PRIVATE VelkoraToolbox)
if(NOT EMSCRIPTEN)
  target_link_libraries(VelkoraCache PUBLIC Boost::date_time Threads::Threads)
endif()

if(NOT EMSCRIPTEN)
  add_executable(CacheTests
    Cache/tests/LeastRecentlyUsedIndexTests.cpp
    Cache/tests/MemoryObjectCacheTests.cpp
    Cache/tests/SharedArchiveTests.cpp)
  target_link_libraries(CacheTests PRIVATE VelkoraCache VelkoraToolbox VelkoraFrameworkTestSupport
    KraleWarnings GTest::gtest_main)
  krale_add_gtest(CacheTests framework THREADED TIMEOUT 60)
endif()

if(NOT EMSCRIPTEN AND KRALE_BUILD_BENCHMARKS)
  add_executable(CacheBenchmarks Cache/benchmarks/CacheBenchmarks.cpp)
  target_link_libraries(CacheBenchmarks PRIVATE VelkoraCache benchmark::benchmark_main)
endif()
