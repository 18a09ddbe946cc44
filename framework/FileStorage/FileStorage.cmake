# Storage areas (on disk and in memory), attachment records, temporary files and the memory
# buffers of their reads. The native build only: the browser has no file system of its own.
# Included by the framework's CMakeLists.txt.

if(NOT EMSCRIPTEN)
  add_library(VelkoraFileStorage STATIC
    FileStorage/FileBuffer.cpp
    FileStorage/FileInfo.cpp
    FileStorage/FilesystemStorage.cpp
    FileStorage/MallocMemoryBuffer.cpp
    FileStorage/MemoryStorageArea.cpp
    FileStorage/StorageLogging.cpp
    FileStorage/StringMemoryBuffer.cpp
    FileStorage/TemporaryFile.cpp
  )
  krale_framework_module(VelkoraFileStorage)
  target_link_libraries(VelkoraFileStorage PUBLIC VelkoraCore Boost::filesystem
    PRIVATE VelkoraLogging VelkoraToolbox)

  add_executable(FileStorageTests
    FileStorage/tests/FilesystemStorageTests.cpp
    FileStorage/tests/MemoryBuffersTests.cpp
    FileStorage/tests/MemoryStorageAreaTests.cpp
    FileStorage/tests/TemporaryFileTests.cpp)
  target_link_libraries(FileStorageTests PRIVATE VelkoraFileStorage VelkoraToolbox
    VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main)
  krale_add_gtest(FileStorageTests framework THREADED TIMEOUT 60)

  if(KRALE_BUILD_BENCHMARKS)
    add_executable(FileStorageBenchmarks FileStorage/benchmarks/FileStorageBenchmarks.cpp)
    target_link_libraries(FileStorageBenchmarks PRIVATE VelkoraFileStorage VelkoraToolbox
      benchmark::benchmark_main)
  endif()
endif()
