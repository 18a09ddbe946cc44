# Third-party libraries of the WebAssembly configuration: our own builds from Debian's
# source packages (scripts/build-wasm-deps.sh), and Boost's headers used header-only.
set(KRALE_WASM_DEPS_DIR "" CACHE PATH "Prefix of the WebAssembly third-party builds")
if(NOT KRALE_WASM_DEPS_DIR)
  message(FATAL_ERROR "Set KRALE_WASM_DEPS_DIR (see scripts/build-wasm-deps.sh)")
endif()
