# The page cache kept for older callers (MemoryCache over an ICachePageProvider). Included by the
# framework's CMakeLists.txt.

add_library(VelkoraDeprecated STATIC Deprecated/MemoryCache.cpp)
krale_framework_module(VelkoraDeprecated)
target_link_libraries(VelkoraDeprecated PUBLIC VelkoraCore VelkoraCache PRIVATE VelkoraLogging)

if(NOT EMSCRIPTEN)
  add_executable(DeprecatedTests Deprecated/tests/MemoryCacheTests.cpp)
  target_link_libraries(DeprecatedTests PRIVATE VelkoraDeprecated VelkoraFrameworkTestSupport
    KraleWarnings GTest::gtest_main)
  krale_add_gtest(DeprecatedTests framework)
endif()
