# The test TestGroupsComplete (see TestGroups.cmake): fails listing the test groups that the
# configuration left out without being asked to.
if(SKIPPED)
  message(STATUS "Test groups left out on purpose: ${SKIPPED}")
endif()
if(MISSING)
  string(REPLACE "|" "\n  " lines "${MISSING}")
  message(FATAL_ERROR "Test groups not registered:\n  ${lines}\n"
    "Install what they need, or leave them out on purpose with KRALE_SKIP_TESTS "
    "(make test SKIP_TESTS=...).")
endif()
