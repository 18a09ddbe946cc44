# Options and compiler flags shared by every target of both configurations.

option(KRALE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KRALE_TSAN "Build with ThreadSanitizer (the tests of threaded code only; see make test)" OFF)
option(KRALE_BUILD_PLUGIN "Build the plug-in (needs the WebAssembly module, see KRALE_WASM_DIR)" ON)
option(KRALE_BUILD_SERVER "Build the development server and the demo data generator" ON)
option(KRALE_BUILD_BENCHMARKS "Build the benchmarks" ON)
option(KRALE_FUZZ "Build the libFuzzer targets (clang only; see framework/fuzz)" OFF)
set(KRALE_WASM_DIR "" CACHE PATH "Folder holding HalvorinWasm.js and HalvorinWasm.wasm")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT EMSCRIPTEN)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Warnings for our own targets only; third-party code keeps its own flags.
add_library(KraleWarnings INTERFACE)
target_compile_options(KraleWarnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(KRALE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Optimised a little, so that the threaded tests run at a useful pace; the frame pointers and
# debug lines give each race report its two stacks.
if(KRALE_TSAN)
  if(KRALE_SANITIZE)
    message(FATAL_ERROR "KRALE_TSAN and KRALE_SANITIZE exclude each other: one build tree each")
  endif()
  add_compile_options(-fsanitize=thread -O1 -g -fno-omit-frame-pointer)
  # GCC's note that TSan does not model std::atomic_thread_fence, which Boost.Asio's headers
  # use: the races the tests look for are on our own data, under mutexes.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  add_link_options(-fsanitize=thread)
endif()

# Coverage instrumentation for libFuzzer everywhere; only the fuzz targets link its driver.
# Undefined behaviour stops a run like a memory error does, so that the fuzzer keeps the input.
if(KRALE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Registers a GoogleTest executable with CTest, one test per case, with a label per module.
#   THREADED      the executable tests code that threads share: the ThreadSanitizer build runs it,
#                 under the label "tsan" (which replaces the module's there).
#   TIMEOUT <s>   seconds per case before ctest fails it, for tests that would otherwise hang on a
#                 lost wakeup (ctest's default is 25 minutes). ThreadSanitizer runs each case about
#                 ten times slower, so its build allows ten times as long.
function(krale_add_gtest target label)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "THREADED" "TIMEOUT" "")
  include(GoogleTest)
  if(KRALE_TSAN AND ARG_THREADED)
    set(label tsan)
  endif()
  set(properties LABELS ${label})
  if(ARG_TIMEOUT)
    if(KRALE_TSAN)
      math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 10")
    endif()
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()
