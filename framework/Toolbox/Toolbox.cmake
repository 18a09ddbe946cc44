# The toolbox: strings, JSON, encodings and character sets, digests, string search, lines and
# byte buffers, and (natively) the system: files, processes, network interfaces, shared
# libraries. Character sets convert through Boost.Locale natively (Boost/) and through tables of
# their own in the browser (Wasm/); random bytes come from libuuid natively (Native/) and from
# the browser's crypto (Wasm/). Included by the framework's CMakeLists.txt.

add_library(VelkoraToolbox STATIC
  Toolbox/ChunkedBuffer.cpp
  Toolbox/CStringMatcher.cpp
  Toolbox/LinesIterator.cpp
  Toolbox/Md5.cpp
  Toolbox/StringMatcher.cpp
  Toolbox/Toolbox.cpp
  Toolbox/ToolboxBase64.cpp
  Toolbox/ToolboxDigests.cpp
  Toolbox/ToolboxEncodings.cpp
  Toolbox/ToolboxJson.cpp
  Toolbox/ToolboxUuids.cpp
)
krale_framework_module(VelkoraToolbox)
target_link_libraries(VelkoraToolbox PUBLIC VelkoraCore PRIVATE VelkoraLogging)

if(EMSCRIPTEN)
  target_sources(VelkoraToolbox PRIVATE
    Toolbox/Wasm/CharsetConverterWasm.cpp
    Toolbox/Wasm/RandomBytesWasm.cpp)

  # The byte-level toolbox's table, compared with the native one by the native configuration.
  add_executable(ToolboxEncodingsTable Toolbox/tests/ToolboxEncodingsTable.cpp)
  target_link_libraries(ToolboxEncodingsTable PRIVATE VelkoraToolbox KraleWarnings)
  set_target_properties(ToolboxEncodingsTable PROPERTIES SUFFIX ".js")
  target_link_options(ToolboxEncodingsTable PRIVATE "SHELL:-s ALLOW_MEMORY_GROWTH=1")

  # Base64 decoding as the viewer runs it, under Node.js (scripts/run-benchmarks.sh).
  add_executable(ToolboxEncodingsBenchmarksWasm Toolbox/benchmarks/ToolboxEncodingsBenchmarksWasm.cpp)
  target_link_libraries(ToolboxEncodingsBenchmarksWasm PRIVATE VelkoraToolbox KraleWarnings)
  set_target_properties(ToolboxEncodingsBenchmarksWasm PROPERTIES SUFFIX ".js")
  target_link_options(ToolboxEncodingsBenchmarksWasm PRIVATE "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s ENVIRONMENT=node")
else()
  # Files, processes, network interfaces and shared libraries: the browser has none of them.
  target_sources(VelkoraToolbox PRIVATE
    Toolbox/Boost/CharsetConverterBoost.cpp
    Toolbox/Native/RandomBytesNative.cpp
    Toolbox/SharedLibrary.cpp
    Toolbox/SystemToolbox.cpp)
  target_link_libraries(VelkoraToolbox PUBLIC
    Boost::system Boost::thread Boost::filesystem Boost::date_time Boost::locale
    PkgConfig::JSONCPP PkgConfig::UUID Threads::Threads ${CMAKE_DL_LIBS})

  add_executable(ToolboxTests
    Toolbox/tests/ChunkedBufferTests.cpp
    Toolbox/tests/LinesIteratorTests.cpp
    Toolbox/tests/ServerBarrierTests.cpp
    Toolbox/tests/SharedLibraryTests.cpp
    Toolbox/tests/StringMatcherTests.cpp
    Toolbox/tests/SystemToolboxTests.cpp
    Toolbox/tests/ToolboxEncodingsTests.cpp
    Toolbox/tests/ToolboxJsonTests.cpp
    Toolbox/tests/ToolboxTests.cpp)
  # ToolboxTests also starts and stops the framework as a whole.
  target_link_libraries(ToolboxTests PRIVATE VelkoraToolbox VelkoraFramework VelkoraFrameworkTestSupport
    KraleWarnings GTest::gtest_main Boost::regex)
  krale_add_gtest(ToolboxTests framework THREADED)

  # From the WebAssembly build tree, whose viewer folder is KRALE_WASM_DIR.
  if(KRALE_WASM_DIR AND NOT KRALE_SANITIZE)
    find_program(KRALE_NODE node REQUIRED)
    get_filename_component(_krale_wasm_build ${KRALE_WASM_DIR} DIRECTORY)
    add_executable(ToolboxEncodingsTable Toolbox/tests/ToolboxEncodingsTable.cpp)
    target_link_libraries(ToolboxEncodingsTable PRIVATE VelkoraToolbox KraleWarnings)
    add_test(NAME ToolboxEncodingsWasmAgreement
      COMMAND ${KRALE_NODE} --no-experimental-fetch
              ${CMAKE_CURRENT_SOURCE_DIR}/tests/node/ToolboxEncodingsAgreementTest.js
              $<TARGET_FILE:ToolboxEncodingsTable>
              ${_krale_wasm_build}/framework/ToolboxEncodingsTable.js)
    set_tests_properties(ToolboxEncodingsWasmAgreement PROPERTIES LABELS "wasm" TIMEOUT 120)
  endif()

  if(KRALE_BUILD_BENCHMARKS)
    add_executable(ToolboxBenchmarks
      Toolbox/benchmarks/ToolboxBenchmarks.cpp
      Toolbox/benchmarks/ToolboxEncodingsBenchmarks.cpp)
    target_link_libraries(ToolboxBenchmarks PRIVATE VelkoraToolbox benchmark::benchmark_main)
  endif()
endif()
