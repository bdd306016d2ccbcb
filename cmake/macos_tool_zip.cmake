# cmake -DINPUT=<zip> -DCPU=<arm64|x86_64> [-DOUTPUT=<zip>] -DSTAGE=<dir> -P macos_tool_zip.cmake
# The adb for macOS, flat, from Android's platform-tools zip (member
# "platform-tools/adb") or from a zip that holds it at its top. It must be a
# Mach-O file with a slice for CPU: a universal adb serves either Mac, a
# thin one only its own. Nothing else of the platform tools is carried.
# Without OUTPUT the zip is only checked.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tool_archive.cmake)

if(NOT INPUT OR NOT EXISTS "${INPUT}")
  vmx_macos_tools_message(why "${CPU}")
  message(FATAL_ERROR "No tool archive at \"${INPUT}\". ${why}")
endif()
vmx_macos_tool_adb("${INPUT}" "${CPU}" "${STAGE}" member)
if(OUTPUT)
  file(REMOVE ${OUTPUT})
  # Executable for whoever unpacks it, whatever the zip said.
  file(CHMOD ${STAGE}/adb PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip adb
                  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing ${OUTPUT} failed")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE})
