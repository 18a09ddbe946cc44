# Concurrency utilities (shared queue, semaphore, worker pool, parallel loop): the native build
# only, since the viewer module runs on the browser's single thread. Included by the framework's
# CMakeLists.txt.

if(NOT EMSCRIPTEN)
  add_library(VelkoraMultiThreading STATIC
    MultiThreading/ParallelLoop.cpp
    MultiThreading/RunnableWorkersPool.cpp
    MultiThreading/Semaphore.cpp
    MultiThreading/SharedMessageQueue.cpp
  )
  krale_framework_module(VelkoraMultiThreading)
  target_link_libraries(VelkoraMultiThreading PUBLIC VelkoraCore Threads::Threads
    PRIVATE VelkoraLogging)

  add_executable(MultiThreadingTests
    MultiThreading/tests/ParallelLoopTests.cpp
    MultiThreading/tests/RunnableWorkersPoolTests.cpp
    MultiThreading/tests/SemaphoreTests.cpp
    MultiThreading/tests/SharedMessageQueueTests.cpp)
  target_link_libraries(MultiThreadingTests PRIVATE VelkoraMultiThreading
    VelkoraFrameworkTestSupport KraleWarnings GTest::gtest_main)
  krale_add_gtest(MultiThreadingTests framework THREADED TIMEOUT 60)
endif()
