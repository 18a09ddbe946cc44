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
  elseif(NOT line STREQUAL "")
    # A line of another shape could hide a symbol: better to refuse than to overlook it.
    message(FATAL_ERROR "Cannot read this line of ${NM}'s listing of ${LIBRARY}:\n  ${line}")
  endif()
endforeach()
list(SORT found)

set(expected VelkoraPluginFinalize VelkoraPluginGetName VelkoraPluginGetVersion
  VelkoraPluginInitialize)
set(unexpected ${found})
list(REMOVE_ITEM unexpected ${expected})
set(missing ${expected})
if(found)
  list(REMOVE_ITEM missing ${found})
endif()
if(unexpected OR missing)
  message(FATAL_ERROR "${LIBRARY} must export exactly ${expected}\n"
    "Unexpected symbols: ${unexpected}\nMissing entry points: ${missing}")
endif()
message(STATUS "Exports exactly: ${found}")
