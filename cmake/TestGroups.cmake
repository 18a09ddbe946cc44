# Groups of tests that a configuration may leave out, and the check that none goes missing
# silently: `make test` must never pass on fewer tests than it should run.
#
# Groups: browser (Chromium and npm), wasm (the WebAssembly build under Node.js), plugin (the
# plug-in and the tests that load it), server (the development server, the demo data and the
# real-data tests). A build that cannot run a group names it in KRALE_SKIP_TESTS (make test
# SKIP_TESTS=browser); any other group left out fails the test TestGroupsComplete.

set(KRALE_SKIP_TESTS "" CACHE STRING
  "Test groups deliberately left out: any of browser, wasm, plugin, server (comma- or semicolon-separated)")
string(REGEX REPLACE "[ ,]+" ";" KRALE_SKIP_TESTS_LIST "${KRALE_SKIP_TESTS}")
list(REMOVE_ITEM KRALE_SKIP_TESTS_LIST "")
list(REMOVE_DUPLICATES KRALE_SKIP_TESTS_LIST)
set(_KRALE_TEST_GROUPS browser wasm plugin server)
foreach(_group IN LISTS KRALE_SKIP_TESTS_LIST)
  if(NOT _group IN_LIST _KRALE_TEST_GROUPS)
    message(FATAL_ERROR "KRALE_SKIP_TESTS: unknown test group '${_group}' (groups: ${_KRALE_TEST_GROUPS})")
  endif()
endforeach()

# The shared folder of real test data, optional: beside the clone, or beside the main clone when
# this is one of its linked worktrees (whose own parent folder holds the other worktrees).
set(_krale_testdata ${PROJECT_SOURCE_DIR}/../shared/testdata)
if(NOT EXISTS ${_krale_testdata})
  execute_process(COMMAND git rev-parse --path-format=absolute --git-common-dir
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _krale_git_common
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_krale_git_common AND EXISTS ${_krale_git_common}/../../shared/testdata)
    get_filename_component(_krale_testdata ${_krale_git_common}/../../shared/testdata ABSOLUTE)
  endif()
endif()
set(KRALE_SHARED_TESTDATA ${_krale_testdata} CACHE PATH
  "The shared real test data (optional), by default ../shared/testdata beside the clone")

# Whether the group `group` is deliberately left out.
function(krale_test_group_skipped result group)
  if(group IN_LIST KRALE_SKIP_TESTS_LIST)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Records that tests of `group` are not registered, and why; a warning unless the group is
# deliberately left out.
function(krale_test_group_missing group reason)
  krale_test_group_skipped(skipped ${group})
  if(skipped)
    message(STATUS "Test group ${group}: left out (KRALE_SKIP_TESTS): ${reason}")
  else()
    message(WARNING "Test group ${group} is not registered: ${reason}. "
      "Set KRALE_SKIP_TESTS=${group} (make test SKIP_TESTS=${group}) to leave it out on purpose.")
    set_property(GLOBAL APPEND PROPERTY KRALE_MISSING_TEST_GROUPS "${group}: ${reason}")
  endif()
endfunction()

# Registers TestGroupsComplete, which fails while a group is missing without being left out on
# purpose or while a test source (*/tests/, */benchmarks/, */fuzz/) is built by no target of the
# native and WebAssembly configurations, and writes the groups left out to
# test-groups-skipped.txt for the summary of `make test`. Registers LayoutDirections too, which
# checks every include against the targets' link lines (see LayoutTargets.cmake). Called once,
# after every test was registered.
function(krale_check_test_groups)
  get_property(missing GLOBAL PROPERTY KRALE_MISSING_TEST_GROUPS)
  list(REMOVE_DUPLICATES missing)
  # Lists travel to the script joined by "|": a ";" would split the test's command line.
  string(REPLACE ";" "|" missing "${missing}")
  string(REPLACE ";" "," skipped "${KRALE_SKIP_TESTS_LIST}")
  file(WRITE ${CMAKE_BINARY_DIR}/test-groups-skipped.txt "${skipped}")
  # The target lists of both configurations (LayoutTargets.cmake), the WebAssembly one from the
  # build tree whose viewer folder is KRALE_WASM_DIR.
  set(layout_targets ${CMAKE_BINARY_DIR}/layout-targets.txt)
  if(KRALE_WASM_DIR)
    get_filename_component(wasm_build ${KRALE_WASM_DIR} DIRECTORY)
    list(APPEND layout_targets ${wasm_build}/layout-targets.txt)
  else()
    # A list that does not exist: the sources that only the WebAssembly configuration builds
    # cannot be told from forgotten ones, and the test groups' check covers its absence.
    list(APPEND layout_targets ${CMAKE_BINARY_DIR}/no-webassembly-configuration.txt)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  string(REPLACE ";" "|" layout_targets_arg "${layout_targets}")
  add_test(NAME TestGroupsComplete
    COMMAND ${CMAKE_COMMAND} "-DMISSING=${missing}" "-DSKIPPED=${skipped}"
            "-DPYTHON=${Python3_EXECUTABLE}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "-DLAYOUT_TARGETS=${layout_targets_arg}"
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckTestGroups.cmake)
  set_tests_properties(TestGroupsComplete PROPERTIES LABELS build)
  add_test(NAME LayoutDirections
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/CheckLayout.py includes
            ${PROJECT_SOURCE_DIR} ${layout_targets})
  set_tests_properties(LayoutDirections PROPERTIES LABELS build)
endfunction()
