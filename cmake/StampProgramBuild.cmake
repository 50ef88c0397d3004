# Writes the header that names this build: the project's version and what git
# describes of the checkout (the version again outside one). It runs at every
# build so that a new commit shows without configuring again, and rewrites the
# header only when its text changed, so an unchanged checkout recompiles and
# relinks nothing.
#
# Inputs: SOURCE_DIR, OUTPUT, VERSION, and GIT_EXECUTABLE (empty without git).

set(build_name "${VERSION}")
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
  if(result EQUAL 0 AND NOT description STREQUAL "")
    set(build_name "${description}")
  endif()
endif()

set(text "#pragma once\n\n#define CORVANE_VERSION \"${VERSION}\"\n#define CORVANE_BUILD \"${build_name}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
