# Images of the framework: views, owned images, the PAM, PNG and JPEG readers and the pixel
# operations, with their tests, benchmarks and fuzzing targets. Included by the framework's
# CMakeLists.txt.

add_library(VelkoraImages STATIC
  Images/Image.cpp
  Images/ImageAccessor.cpp
  Images/ImageBuffer.cpp
  Images/ImageProcessing.cpp
  Images/JpegReader.cpp
  Images/PamReader.cpp
  Images/PngReader.cpp
)
krale_framework_module(VelkoraImages)
target_link_libraries(VelkoraImages PUBLIC VelkoraCore PRIVATE VelkoraLogging VelkoraToolbox)
if(NOT EMSCRIPTEN)
  target_link_libraries(VelkoraImages PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()
# Floating-point exceptions are never inspected: without trapping math the compilers may turn
# the clamps of the per-pixel loops into selects and vectorise them (results are unchanged).
set_source_files_properties(Images/ImageProcessing.cpp PROPERTIES COMPILE_OPTIONS -fno-trapping-math)
if(EMSCRIPTEN)
  # The per-pixel loops of the viewer's hot path are optimised for speed in the size-optimised
  # module: a few kilobytes more of code for loops several times faster, vectorised where the
  # compiler can into WebAssembly SIMD (the exact pixels' byte swapping of PamReader, 4x).
  set_source_files_properties(Images/ImageProcessing.cpp Images/PamReader.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-trapping-math;-O2;-msimd128")
endif()

# Encoders that build the inputs of tests, benchmarks and fuzzing seeds from known pixels.
add_library(ImageTestEncoders STATIC Images/tests/ImageTestEncoders.cpp)
target_link_libraries(ImageTestEncoders PRIVATE KraleWarnings PUBLIC VelkoraImages)

if(EMSCRIPTEN)
  # The runner of benchmark cases under Node.js, for the framework's and the viewer's cases.
  add_library(ImagesBenchmarkRunnerWasm STATIC
    Images/benchmarks/ImagesBenchmarkRunnerWasm.cpp
    Images/benchmarks/ImagesBenchmarkTable.cpp)
  target_include_directories(ImagesBenchmarkRunnerWasm PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ImagesBenchmarkRunnerWasm PRIVATE KraleWarnings)

  # The same benchmark cases as ImagesBenchmarks, timed with std::chrono under Node.js.
  add_executable(ImagesBenchmarksWasm
    Images/benchmarks/ImagesBenchmarkCases.cpp
    Images/benchmarks/ImagesBenchmarksWasm.cpp)
  target_link_libraries(ImagesBenchmarksWasm PRIVATE ImagesBenchmarkRunnerWasm ImageTestEncoders
    KraleWarnings)
  # The harness itself at -O2 like the third-party libraries; the framework code it measures
  # keeps the module's own flags, so the figures are those of the shipped viewer.
  target_compile_options(ImagesBenchmarksWasm PRIVATE -O2)
  set_target_properties(ImagesBenchmarksWasm PROPERTIES SUFFIX ".js")
  target_link_options(ImagesBenchmarksWasm PRIVATE "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s ENVIRONMENT=node")
else()
  add_executable(ImagesTests
    Images/tests/ImageAccessorTests.cpp
    Images/tests/ImageProcessingTests.cpp
    Images/tests/ImageTests.cpp
    Images/tests/JpegReaderTests.cpp
    Images/tests/PamReaderTests.cpp
    Images/tests/PngReaderTests.cpp)
  target_link_libraries(ImagesTests PRIVATE ImageTestEncoders VelkoraFrameworkTestSupport KraleWarnings
    GTest::gtest_main)
  krale_add_gtest(ImagesTests framework)

  if(KRALE_BUILD_BENCHMARKS)
    # The runner of benchmark cases with Google Benchmark, for the framework's and the viewer's.
    add_library(ImagesBenchmarkRunner STATIC
      Images/benchmarks/ImagesBenchmarkRunner.cpp
      Images/benchmarks/ImagesBenchmarkTable.cpp)
    target_include_directories(ImagesBenchmarkRunner PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(ImagesBenchmarkRunner PRIVATE KraleWarnings PUBLIC benchmark::benchmark)

    add_executable(ImagesBenchmarks
      Images/benchmarks/ImagesBenchmarkCases.cpp
      Images/benchmarks/ImagesBenchmarks.cpp)
    target_link_libraries(ImagesBenchmarks PRIVATE ImagesBenchmarkRunner ImageTestEncoders)
  endif()
endif()
