# The bottom of the framework: error codes and enumerations, the exception, the assertion and the
# dynamic objects. Included by the framework's CMakeLists.txt.

add_library(VelkoraCore STATIC
  Core/CoreLog.cpp
  Core/Enumerations.cpp
  Core/VelkoraException.cpp
)
krale_framework_module(VelkoraCore)
# Nothing of the framework: the core's log entries go through the writer that the logging
# installs (CoreLog.h).
if(EMSCRIPTEN)
  target_link_libraries(VelkoraCore PUBLIC KraleWasmThirdParty)
else()
  target_link_libraries(VelkoraCore PUBLIC Threads::Threads)

  add_executable(CoreTests
    Core/tests/EnumerationsTests.cpp
    Core/tests/VelkoraAssertTests.cpp
    Core/tests/VelkoraExceptionTests.cpp)
  target_link_libraries(CoreTests PRIVATE VelkoraCore VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main)
  krale_add_gtest(CoreTests framework THREADED)
endif()
