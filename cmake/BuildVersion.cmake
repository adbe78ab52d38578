# The build's version: the project's (VERSION), then "+g" and the commit when
# SOURCE_DIR is the top of a git checkout, then "+dirty" when its tracked
# files differ from that commit; VERSION alone from an export without git.
# Run by the build at every build (cmake -P), so that a new commit shows
# without a reconfigure; each output is written only when its text changes,
# so that an unchanged version rebuilds nothing.
#   -DSOURCE_DIR=... -DVERSION=4.5
#   -DCPP_OUT=file.cpp       sx::BuildVersion() returning it
#   -DTEXT_OUT=file.txt      the version alone
#   -DMETADATA_IN=... -DMETADATA_OUT=...  a file with @PYTHON_VERSION@ put in:
#                            the version as Python's packaging spells a local
#                            version ("4.5+g1a2b3c4.dirty")
cmake_minimum_required(VERSION 3.25)

set(version ${VERSION})
find_program(GIT_PROGRAM git)
# A .git of its own: an export unpacked inside another checkout is no checkout.
if(GIT_PROGRAM AND EXISTS ${SOURCE_DIR}/.git)
  # No optional locks: a build beside a running git command must not take
  # the index from it.
  execute_process(COMMAND ${GIT_PROGRAM} --no-optional-locks -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND commit)
    string(APPEND version "+g${commit}")
    execute_process(COMMAND ${GIT_PROGRAM} --no-optional-locks -C ${SOURCE_DIR} status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR changes)
      string(APPEND version "+dirty")
    endif()
  endif()
endif()

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

if(CPP_OUT)
  write_if_changed(${CPP_OUT} "// Written by cmake/BuildVersion.cmake at each build.
#include \"platform/buildversion.h\"

const char* sx::BuildVersion() { return \"${version}\"; }
")
endif()
if(TEXT_OUT)
  write_if_changed(${TEXT_OUT} "${version}\n")
endif()
if(METADATA_OUT)
  string(REPLACE "+dirty" ".dirty" PYTHON_VERSION "${version}")
  file(READ ${METADATA_IN} text)
  string(CONFIGURE "${text}" text @ONLY)
  write_if_changed(${METADATA_OUT} "${text}")
endif()
