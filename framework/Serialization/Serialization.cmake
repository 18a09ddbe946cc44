# Serialization: reading and writing typed JSON members (SerializationToolbox), and the
# parameters of a remote web service (natively). Included by the framework's CMakeLists.txt.

add_library(VelkoraSerialization STATIC Serialization/SerializationToolbox.cpp)
krale_framework_module(VelkoraSerialization)
target_link_libraries(VelkoraSerialization PUBLIC VelkoraDicomFormat
  PRIVATE VelkoraCore VelkoraLogging VelkoraToolbox)

if(NOT EMSCRIPTEN)
  # The parameters read files and environment variables through the system toolbox.
  target_sources(VelkoraSerialization PRIVATE Serialization/WebServiceParameters.cpp)
  target_link_libraries(VelkoraSerialization PUBLIC PkgConfig::JSONCPP)

  add_executable(SerializationTests
    Serialization/tests/SerializationToolboxTests.cpp
    Serialization/tests/WebServiceParametersTests.cpp)
  target_link_libraries(SerializationTests PRIVATE VelkoraSerialization VelkoraToolbox
    VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main)
  krale_add_gtest(SerializationTests framework THREADED)
endif()
