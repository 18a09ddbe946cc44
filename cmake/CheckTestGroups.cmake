# The test TestGroupsComplete (see TestGroups.cmake): fails listing the test groups that the
# configuration left out without being asked to, and the test sources that no target builds.
if(SKIPPED)
  message(STATUS "Test groups left out on purpose: ${SKIPPED}")
endif()
if(MISSING)
  string(REPLACE "|" "\n  " lines "${MISSING}")
  message(FATAL_ERROR "Test groups not registered:\n  ${lines}\n"
    "Install what they need, or leave them out on purpose with KRALE_SKIP_TESTS "
    "(make test SKIP_TESTS=...).")
endif()

# The test sources, against the targets of the configurations that were built (CheckLayout.py).
string(REPLACE "|" ";" layout_targets "${LAYOUT_TARGETS}")
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/cmake/CheckLayout.py test-sources ${SOURCE_DIR}
                        ${layout_targets}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${output}"
    "Add each such source to the target of its folder's tests (its CMake file).")
endif()
message(STATUS "${output}")
