# REST: URI templates (RestApiPath) and the tree of routes (RestApiHierarchy). Included by the
# framework's CMakeLists.txt.

add_library(VelkoraRest STATIC
  Rest/RestApiHierarchy.cpp
  Rest/RestApiPath.cpp
)
krale_framework_module(VelkoraRest)
target_link_libraries(VelkoraRest PUBLIC VelkoraCore VelkoraHttp PRIVATE VelkoraToolbox)

if(NOT EMSCRIPTEN)
  target_link_libraries(VelkoraRest PUBLIC PkgConfig::JSONCPP)

  add_executable(RestTests
    Rest/tests/RestApiHierarchyTests.cpp
    Rest/tests/RestApiPathTests.cpp)
  target_link_libraries(RestTests PRIVATE VelkoraRest VelkoraFrameworkTestSupport KraleWarnings
    GTest::gtest_main)
  krale_add_gtest(RestTests framework THREADED)

  if(KRALE_BUILD_BENCHMARKS)
    add_executable(RestBenchmarks Rest/benchmarks/RestApiHierarchyBenchmarks.cpp)
    target_link_libraries(RestBenchmarks PRIVATE VelkoraRest VelkoraToolbox benchmark::benchmark_main)
  endif()
endif()
