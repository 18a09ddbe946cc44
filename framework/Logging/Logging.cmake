# The framework's single logging facility and its back ends: the browser console (Wasm/), or the
# host server, streams and files (Native/). Included by the framework's CMakeLists.txt.

add_library(VelkoraLogging STATIC
  Logging/ElapsedTimeLogger.cpp
  Logging/Logging.cpp
)
krale_framework_module(VelkoraLogging)
target_link_libraries(VelkoraLogging PUBLIC VelkoraCore)
if(EMSCRIPTEN)
  target_sources(VelkoraLogging PRIVATE Logging/Wasm/LoggingWasm.cpp)

  # The logging's browser mode, run under Node.js by the native configuration (below).
  add_executable(LoggingBrowserModeTests Logging/tests/LoggingBrowserModeTests.cpp)
  target_link_libraries(LoggingBrowserModeTests PRIVATE VelkoraLogging KraleWarnings)
  set_target_properties(LoggingBrowserModeTests PROPERTIES SUFFIX ".js")
else()
  target_sources(VelkoraLogging PRIVATE Logging/Native/LoggingNative.cpp)
  # The host interface only for the native back end: no header of the framework includes it, so
  # its users do not depend on the plug-in interface through the framework.
  target_link_libraries(VelkoraLogging PRIVATE VelkoraPluginInterface
    PUBLIC Boost::thread Boost::filesystem Boost::date_time)

  add_executable(LoggingTests
    Logging/tests/ElapsedTimeLoggerTests.cpp
    Logging/tests/LoggingTests.cpp)
  target_link_libraries(LoggingTests PRIVATE VelkoraLogging VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main
    Boost::regex)
  krale_add_gtest(LoggingTests framework THREADED)

  # Plug-in mode of the logging lasts until the process ends: its tests need a process of their
  # own. The tests stand in for the host, hence the host interface.
  add_executable(LoggingPluginModeTests Logging/tests/LoggingPluginModeTests.cpp)
  target_link_libraries(LoggingPluginModeTests PRIVATE VelkoraLogging VelkoraPluginInterface
    KraleWarnings GTest::gtest_main)
  krale_add_gtest(LoggingPluginModeTests framework)

  # From the WebAssembly build tree, whose viewer folder is KRALE_WASM_DIR.
  if(KRALE_WASM_DIR AND NOT KRALE_SANITIZE)
    find_program(KRALE_NODE node REQUIRED)
    get_filename_component(_krale_wasm_build ${KRALE_WASM_DIR} DIRECTORY)
    add_test(NAME LoggingBrowserMode
      COMMAND ${KRALE_NODE} --no-experimental-fetch
              ${CMAKE_CURRENT_SOURCE_DIR}/tests/node/LoggingBrowserModeTest.js
              ${_krale_wasm_build}/framework/LoggingBrowserModeTests.js)
    set_tests_properties(LoggingBrowserMode PROPERTIES LABELS "wasm" TIMEOUT 60)
  endif()

  if(KRALE_BUILD_BENCHMARKS)
    add_executable(LoggingBenchmarks Logging/benchmarks/LoggingBenchmarks.cpp)
    target_link_libraries(LoggingBenchmarks PRIVATE VelkoraLogging benchmark::benchmark_main)
  endif()
endif()
