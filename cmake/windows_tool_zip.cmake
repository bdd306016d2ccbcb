# cmake -DINPUT=<zip> [-DOUTPUT=<zip> -DSTAGE=<dir>] -P windows_tool_zip.cmake
# The ADB tools for Windows, flat, from Android's platform-tools zip (members
# under "platform-tools/") or from a zip that already holds them at its top:
# adb.exe, AdbWinApi.dll, AdbWinUsbApi.dll and every other DLL beside adb.exe
# (older releases load libwinpthread-1.dll from there). Nothing else of the
# platform tools is carried. Without OUTPUT the zip is only checked.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_archive.cmake)

if(NOT INPUT OR NOT EXISTS "${INPUT}")
  vmx_windows_tools_message(why)
  message(FATAL_ERROR "No tool archive at \"${INPUT}\". ${why}")
endif()
vmx_windows_tool_members("${INPUT}" members prefix)

if(NOT OUTPUT)
  return()
endif()
file(REMOVE_RECURSE ${STAGE})
set(patterns)
foreach(m IN LISTS members)
  list(APPEND patterns "${prefix}${m}")
endforeach()
file(ARCHIVE_EXTRACT INPUT ${INPUT} DESTINATION ${STAGE}/in PATTERNS ${patterns})
file(MAKE_DIRECTORY ${STAGE}/flat)
foreach(m IN LISTS members)
  file(COPY_FILE ${STAGE}/in/${prefix}${m} ${STAGE}/flat/${m})
endforeach()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${members}
                WORKING_DIRECTORY ${STAGE}/flat RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
file(REMOVE_RECURSE ${STAGE})
