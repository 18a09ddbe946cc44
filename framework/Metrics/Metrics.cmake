# The metrics registry (gauges, counters, their text exposition). Included by the framework's
# CMakeLists.txt.

add_library(VelkoraMetrics STATIC Metrics/MetricsRegistry.cpp)
krale_framework_module(VelkoraMetrics)
target_link_libraries(VelkoraMetrics PRIVATE VelkoraCore)
if(NOT EMSCRIPTEN)
  target_link_libraries(VelkoraMetrics PUBLIC Boost::date_time Threads::Threads)

  add_executable(MetricsTests Metrics/tests/MetricsRegistryTests.cpp)
  target_link_libraries(MetricsTests PRIVATE VelkoraMetrics VelkoraFrameworkTestSupport
    KraleWarnings GTest::gtest_main)
  krale_add_gtest(MetricsTests framework THREADED)
endif()
