# DICOM tag maps and image information of the framework, with their tests. Included by the
# framework's CMakeLists.txt once the VelkoraFramework target exists.

target_sources(VelkoraFramework PRIVATE
  DicomFormat/DicomImageInformation.cpp
  DicomFormat/DicomMap.cpp
  DicomFormat/DicomValue.cpp
)

if(NOT EMSCRIPTEN)
  add_executable(DicomFormatTests
    DicomFormat/tests/DicomImageInformationTests.cpp
    DicomFormat/tests/DicomMapTests.cpp)
  target_link_libraries(DicomFormatTests PRIVATE VelkoraFramework KraleWarnings GTest::gtest_main)
  krale_add_gtest(DicomFormatTests framework)
endif()
