# Concurrency utilities (shared queue, semaphore, worker pool, parallel loop), the shared-library
# loader and the tests of the server barrier (in SystemToolbox): the native build only, since the
# viewer module runs on the browser's single thread and loads no library. Included by the framework's
# CMakeLists.txt once VelkoraFramework exists.

if(NOT EMSCRIPTEN)
  target_sources(VelkoraFramework PRIVATE
    MultiThreading/ParallelLoop.cpp
    MultiThreading/RunnableWorkersPool.cpp
    MultiThreading/Semaphore.cpp
    MultiThreading/SharedMessageQueue.cpp
    SharedLibrary.cpp
  )
  target_link_libraries(VelkoraFramework PUBLIC ${CMAKE_DL_LIBS})

  add_executable(MultiThreadingTests
    MultiThreading/tests/ParallelLoopTests.cpp
    MultiThreading/tests/RunnableWorkersPoolTests.cpp
    MultiThreading/tests/SemaphoreTests.cpp
    MultiThreading/tests/SharedMessageQueueTests.cpp
    tests/ServerBarrierTests.cpp
    tests/SharedLibraryTests.cpp)
  target_include_directories(MultiThreadingTests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(MultiThreadingTests PRIVATE VelkoraFramework KraleWarnings GTest::gtest_main)
  krale_add_gtest(MultiThreadingTests framework THREADED TIMEOUT 60)
endif()
