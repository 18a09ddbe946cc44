# Fails unless the library's dynamic symbol table defines exactly the four entry points.
# Usage: cmake -DNM=nm -DLIBRARY=libKraleHalvorin.so -P CheckExportedSymbols.cmake
execute_process(
  COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

set(found "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT found)

set(expected VelkoraPluginFinalize VelkoraPluginGetName VelkoraPluginGetVersion
  VelkoraPluginInitialize)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "Exported symbols of ${LIBRARY}:\n  ${found}\nexpected exactly:\n  ${expected}")
endif()
message(STATUS "Exports exactly: ${found}")
