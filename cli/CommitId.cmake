# Writes OUTPUT with the short commit of SOURCE_DIR (empty outside a git checkout), touching it
# only when the commit changed, so that an unchanged commit rebuilds nothing.
find_package(Git QUIET)
set(COMMIT "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE COMMIT
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(TEXT "#pragma once\n// Generated on every build: the commit the tool is built from.\n#define ZELKOR_COMMIT \"${COMMIT}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} OLD)
endif()
if(NOT "${OLD}" STREQUAL "${TEXT}")
  file(WRITE ${OUTPUT} "${TEXT}")
endif()
