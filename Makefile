# Entry points of the project; see README.md. Every target installs what it needs first.

CACHE_DIR ?= $(HOME)/.cache/krale-halvorin
export CCACHE_DIR ?= $(CACHE_DIR)/ccache
# Paths relative to the clone, so that a fresh clone elsewhere hits the same cache entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export NODE_PATH := /usr/share/nodejs
# Emscripten keeps its own cache of system libraries; keep it out of the source tree too.
export EM_CACHE ?= $(CACHE_DIR)/emscripten
# Debian's emscripten declares its prebuilt cache frozen, and a frozen cache elsewhere cannot be
# filled: the empty value lets emscripten build its libraries into EM_CACHE on first use.
export EM_FROZEN_CACHE :=

MAKEFLAGS += --no-print-directory

BUILD ?= build
NATIVE := $(BUILD)/native
WASM := $(BUILD)/wasm
SANITIZE := $(BUILD)/sanitize
TSAN := $(BUILD)/tsan
FUZZ := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
# The WebAssembly third-party builds: one folder per revision of their build script, shared by
# every clone and safe under concurrent builds (see scripts/build-wasm-deps.sh).
WASM_DEPS_ROOT ?= $(CACHE_DIR)/wasm-deps.d
WASM_DEPS := $(WASM_DEPS_ROOT)/$(shell scripts/build-wasm-deps.sh --hash)
JOBS ?= $(shell nproc)
PORT ?= 8042
DICOM ?=
CONFIG ?=

# Test groups left out on purpose, for a machine that cannot run them (any of browser, wasm,
# plugin, server; see cmake/TestGroups.cmake): make test SKIP_TESTS=browser. Any other group
# that a build leaves out fails make test.
SKIP_TESTS ?=
# NATIVE_ONLY=1: the native targets and their tests only, without Emscripten, Chromium or npm
# (so without the plug-in, which embeds the WebAssembly module).
NATIVE_ONLY ?=
ifeq ($(NATIVE_ONLY),1)
  SKIPPED_TESTS := $(strip $(SKIP_TESTS) wasm plugin browser)
  NATIVE_NEEDS := deps
  NATIVE_FLAGS := -DKRALE_BUILD_PLUGIN=OFF -DKRALE_WASM_DIR=
else
  SKIPPED_TESTS := $(strip $(SKIP_TESTS))
  NATIVE_NEEDS := wasm
  NATIVE_FLAGS := -DKRALE_BUILD_PLUGIN=ON -DKRALE_WASM_DIR=$(CURDIR)/$(WASM)/viewer
endif
# What the scripts installing the dependencies leave out.
export KRALE_SKIP_TESTS := $(SKIPPED_TESTS)
export KRALE_NATIVE_ONLY := $(NATIVE_ONLY)

.PHONY: all deps wasm-deps wasm native build test sanitize tsan bench fuzz demo format format-check clean

all: build

# The npm packages serve the browser tests, and the plug-in embeds the page's jQuery and axios from
# them: only a build without the plug-in goes without.
deps:
	@scripts/install-deps.sh
	@if [ -n "$(NATIVE_ONLY)" ]; then \
	  echo "install-node-deps: skipped (no plug-in, no browser tests)"; else scripts/install-node-deps.sh; fi

wasm-deps: deps
	@scripts/build-wasm-deps.sh "$(WASM_DEPS_ROOT)"

# WASM_TARGETS and NATIVE_TARGETS, when given, build only those targets (make demo does).
wasm: wasm-deps
	emcmake cmake -S . -B $(WASM) -DCMAKE_BUILD_TYPE=Release -DKRALE_WASM_DEPS_DIR=$(WASM_DEPS) >/dev/null
	cmake --build $(WASM) -j $(JOBS) $(if $(WASM_TARGETS),--target $(WASM_TARGETS))

# Configure's status lines are left out; its warnings (a test group not registered...) show.
native: $(NATIVE_NEEDS)
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release $(NATIVE_FLAGS) \
	  "-DKRALE_SKIP_TESTS=$(SKIPPED_TESTS)" >/dev/null
	cmake --build $(NATIVE) -j $(JOBS) $(if $(NATIVE_TARGETS),--target $(NATIVE_TARGETS))

build: native

test: format-check build
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	$(MAKE) sanitize
	$(MAKE) tsan
	@if [ -n "$(SKIPPED_TESTS)" ]; then \
	  echo "make test: passed without the test groups left out on purpose: $(SKIPPED_TESTS)"; fi

# The unit tests and the development server's tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the browser tests, the WebAssembly tests and the real-data tests
# (the whole server on the clinical studies, started as a process) are left to the build above.
sanitize: $(NATIVE_NEEDS)
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DKRALE_SANITIZE=ON \
	  -DKRALE_BUILD_BENCHMARKS=OFF $(NATIVE_FLAGS) "-DKRALE_SKIP_TESTS=browser $(SKIPPED_TESTS)" \
	  >/dev/null
	cmake --build $(SANITIZE) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS) -LE 'browser|realdata'

# The tests of the code that threads share (caches, worker pools and queues, metrics, storage,
# the development server) built with ThreadSanitizer, in a tree of their own: a data race or a
# lock-order inversion fails the test that shows it.
TSAN_TARGETS := CacheTests MultiThreadingTests FileStorageTests CoreTests LoggingTests ToolboxTests \
  HttpTests RestTests SerializationTests MetricsTests DicomFormatTests DevServerTests
tsan: deps
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=Debug -DKRALE_TSAN=ON -DKRALE_BUILD_PLUGIN=OFF \
	  -DKRALE_WASM_DIR= -DKRALE_BUILD_BENCHMARKS=OFF "-DKRALE_SKIP_TESTS=browser wasm plugin" \
	  >/dev/null
	cmake --build $(TSAN) -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" \
	  ctest --test-dir $(TSAN) --output-on-failure -j $(JOBS) -L tsan

bench: build
	@scripts/run-benchmarks.sh $(NATIVE)

# Every libFuzzer target (framework/fuzz, devserver/fuzz) for FUZZ_SECONDS each, built with clang.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRALE_FUZZ=ON \
	  -DKRALE_BUILD_PLUGIN=OFF -DKRALE_BUILD_BENCHMARKS=OFF "-DKRALE_SKIP_TESTS=browser wasm plugin" \
	  >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target KraleFuzzers
	@scripts/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

# The arguments are checked before anything is built, and only what the demo runs is built.
demo:
	@scripts/run-demo.sh --check $(NATIVE) "$(PORT)" "$(DICOM)" "$(CONFIG)"
	@$(MAKE) native WASM_TARGETS=HalvorinWasm \
	  NATIVE_TARGETS="KraleDevServer KraleHalvorin KraleDemoStudyGenerator"
	@scripts/run-demo.sh $(NATIVE) "$(PORT)" "$(DICOM)" "$(CONFIG)"

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

format-check: deps
	git ls-files '*.h' '*.cpp' | xargs -r clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD)
