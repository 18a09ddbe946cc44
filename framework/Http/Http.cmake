# HTTP: methods, statuses and headers (HttpToolbox), content negotiation, and the multipart
# stream reader. Included by the framework's CMakeLists.txt.

add_library(VelkoraHttp STATIC
  Http/HttpContentNegociation.cpp
  Http/HttpToolbox.cpp
  Http/MultipartStreamReader.cpp
)
krale_framework_module(VelkoraHttp)
target_link_libraries(VelkoraHttp PUBLIC VelkoraCore VelkoraToolbox PRIVATE VelkoraLogging)

if(NOT EMSCRIPTEN)
  add_executable(HttpTests
    Http/tests/HttpContentNegociationTests.cpp
    Http/tests/HttpToolboxTests.cpp
    Http/tests/MultipartStreamReaderTests.cpp)
  target_link_libraries(HttpTests PRIVATE VelkoraHttp VelkoraFrameworkTestSupport KraleWarnings
    GTest::gtest_main)
  krale_add_gtest(HttpTests framework THREADED)

  if(KRALE_BUILD_BENCHMARKS)
    add_executable(HttpBenchmarks Http/benchmarks/MultipartStreamReaderBenchmarks.cpp)
    target_link_libraries(HttpBenchmarks PRIVATE VelkoraHttp benchmark::benchmark_main)
  endif()
endif()
