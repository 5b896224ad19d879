# Fails when PROGRAM names poppler or libcurl among the libraries it needs.
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*(poppler|curl)[^]]*\\]" found "${dynamic}")
if(found)
  message(FATAL_ERROR "${PROGRAM} loads at start: ${found}")
endif()
