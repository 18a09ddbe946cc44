# Third-party libraries of the WebAssembly configuration: our own builds from Debian's
# source packages (scripts/build-wasm-deps.sh), and Boost's headers used header-only.
set(KRALE_WASM_DEPS_DIR "" CACHE PATH "Prefix of the WebAssembly third-party builds")
if(NOT KRALE_WASM_DEPS_DIR)
  message(FATAL_ERROR "Set KRALE_WASM_DEPS_DIR (see scripts/build-wasm-deps.sh)")
endif()

set(_KRALE_WASM_LIBRARIES
  ${KRALE_WASM_DEPS_DIR}/lib/libjsoncpp.a
  ${KRALE_WASM_DEPS_DIR}/lib/libpng16.a
  ${KRALE_WASM_DEPS_DIR}/lib/libjpeg.a
  ${KRALE_WASM_DEPS_DIR}/lib/libfreetype.a
  ${KRALE_WASM_DEPS_DIR}/lib/libz.a
)
# Boost is used header-only: its folder holds nothing but a link to Boost's headers, so that no
# other header of the build machine can slip into the module.
foreach(_file ${_KRALE_WASM_LIBRARIES} ${KRALE_WASM_DEPS_DIR}/boost-include/boost/version.hpp)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "${_file} is missing: run make wasm-deps (scripts/build-wasm-deps.sh)")
  endif()
endforeach()

# Everything built for the browser links this target. C++ exceptions are how the framework
# reports failures, so catching them must be compiled in and linked in everywhere (Emscripten
# disables catching by default). WebAssembly's own exception handling, not Emscripten's
# JavaScript emulation, which sends every call that may throw through a JavaScript trampoline.
add_library(KraleWasmThirdParty INTERFACE)
target_include_directories(KraleWasmThirdParty SYSTEM INTERFACE
  ${KRALE_WASM_DEPS_DIR}/include
  ${KRALE_WASM_DEPS_DIR}/include/freetype2
  ${KRALE_WASM_DEPS_DIR}/boost-include
)
target_link_libraries(KraleWasmThirdParty INTERFACE ${_KRALE_WASM_LIBRARIES})
target_compile_options(KraleWasmThirdParty INTERFACE -fwasm-exceptions)
target_link_options(KraleWasmThirdParty INTERFACE -fwasm-exceptions)

# The module travels to every browser that opens the viewer: release builds optimise for size,
# without debug information (which also keeps the names section out of the module).
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")
# One statically linked module: position-independent code would only cost size.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
