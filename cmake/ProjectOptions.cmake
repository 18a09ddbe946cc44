# Options and compiler flags shared by every target of both configurations.

option(KRALE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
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

# Coverage instrumentation for libFuzzer everywhere; only the fuzz targets link its driver.
# Undefined behaviour stops a run like a memory error does, so that the fuzzer keeps the input.
if(KRALE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Registers a GoogleTest executable with CTest, one test per case, with a label per module.
function(krale_add_gtest target label)
  include(GoogleTest)
  gtest_discover_tests(${target} PROPERTIES LABELS "${label}" DISCOVERY_TIMEOUT 60)
endfunction()
