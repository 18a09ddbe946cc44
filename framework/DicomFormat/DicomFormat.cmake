# The DICOM format: tags, paths into sequences, tag maps, values and image information, with
# their tests. Included by the framework's CMakeLists.txt.

add_library(VelkoraDicomFormat STATIC
  DicomFormat/DicomImageInformation.cpp
  DicomFormat/DicomMap.cpp
  DicomFormat/DicomPath.cpp
  DicomFormat/DicomTag.cpp
  DicomFormat/DicomValue.cpp
)
krale_framework_module(VelkoraDicomFormat)
target_link_libraries(VelkoraDicomFormat PUBLIC VelkoraCore PRIVATE VelkoraLogging VelkoraToolbox)

if(NOT EMSCRIPTEN)
  target_link_libraries(VelkoraDicomFormat PUBLIC PkgConfig::JSONCPP)

  add_executable(DicomFormatTests
    DicomFormat/tests/DicomImageInformationTests.cpp
    DicomFormat/tests/DicomMapTests.cpp
    DicomFormat/tests/DicomPathTests.cpp
    DicomFormat/tests/DicomTagTests.cpp)
  target_link_libraries(DicomFormatTests PRIVATE VelkoraDicomFormat VelkoraToolbox
    VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main)
  krale_add_gtest(DicomFormatTests framework THREADED)
endif()
