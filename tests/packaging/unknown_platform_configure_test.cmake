# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P unknown_platform_configure_test.cmake
# Configures the tree for a system it has no platform file for (FreeBSD,
# with the build machine's compiler): the configure stops with one message
# that names the system and the file a port would add.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -DCMAKE_SYSTEM_NAME=FreeBSD
          -DCMAKE_BUILD_TYPE=Debug
  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
file(REMOVE_RECURSE ${WORK})
if(rc EQUAL 0)
  message(FATAL_ERROR "a configure for FreeBSD succeeded: ${said}")
endif()
string(REGEX MATCHALL "CMake (Error|Warning)" reports "${said}")
list(LENGTH reports n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "a configure for FreeBSD gave ${n} reports, not one: ${said}")
endif()
if(NOT said MATCHES "No platform file for FreeBSD \\(cmake/platform/freebsd.cmake\\)")
  message(FATAL_ERROR "a configure for FreeBSD does not name the platform file: ${said}")
endif()
