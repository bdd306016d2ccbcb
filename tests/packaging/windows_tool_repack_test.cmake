# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P windows_tool_repack_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/platform_tools.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(script ${SOURCE_DIR}/cmake/windows_tool_zip.cmake)
set(expected AdbWinApi.dll AdbWinUsbApi.dll adb.exe libwinpthread-1.dll)

# Repacks <input>; the flat result must hold exactly `expected`, each member
# with the bytes it had in the input.
function(check_repack name input)
  set(out ${WORK}/${name}-flat.zip)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out}
                          -DSTAGE=${WORK}/${name}-stage -P ${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: repack failed: ${o}${e}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${out} OUTPUT_VARIABLE listing)
  string(STRIP "${listing}" listing)
  string(REPLACE "\n" ";" got "${listing}")
  list(SORT got)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${name}: flat archive holds [${got}], expected [${expected}]")
  endif()
  file(MAKE_DIRECTORY ${WORK}/${name}-check)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${out} WORKING_DIRECTORY ${WORK}/${name}-check)
  foreach(m IN LISTS expected)
    file(READ ${WORK}/${name}-check/${m} bytes)
    if(NOT bytes MATCHES "${m}\n$")
      message(FATAL_ERROR "${name}: ${m} does not hold its own bytes: ${bytes}")
    endif()
  endforeach()
  if(EXISTS ${WORK}/${name}-stage)
    message(FATAL_ERROR "${name}: the stage folder was left behind")
  endif()
endfunction()

# Refused with a message naming what is missing.
function(check_refused name input want)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${WORK}/${name}-out.zip
                          -DSTAGE=${WORK}/${name}-stage -P ${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(rc EQUAL 0 OR EXISTS ${WORK}/${name}-out.zip)
    message(FATAL_ERROR "${name}: accepted")
  endif()
  # Line breaks of the message are blanks.
  string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
  if(NOT said MATCHES "${want}")
    message(FATAL_ERROR "${name}: the message does not match '${want}': ${said}")
  endif()
endfunction()

vmx_fake_zip(${WORK}/platform-tools-windows.zip ${VMX_PLATFORM_TOOLS_MEMBERS})
check_repack(android ${WORK}/platform-tools-windows.zip)

# An archive that already is flat passes through with the same rule.
vmx_fake_zip(${WORK}/flat.zip adb.exe AdbWinApi.dll AdbWinUsbApi.dll libwinpthread-1.dll
             fastboot.exe NOTICE.txt)
check_repack(flat ${WORK}/flat.zip)

vmx_fake_zip(${WORK}/no-usb-api.zip platform-tools/adb.exe platform-tools/AdbWinApi.dll)
check_refused(no-usb-api ${WORK}/no-usb-api.zip "lacks platform-tools/AdbWinUsbApi.dll")
# The Linux tools are no Windows tools.
vmx_fake_zip(${WORK}/linux.zip platform-tools/adb platform-tools/fastboot)
check_refused(linux ${WORK}/linux.zip "holds no adb.exe.*\"AdbWinApi.dll\", \"AdbWinUsbApi.dll\"")
# adb.exe deeper than the tools folder is not taken.
vmx_fake_zip(${WORK}/nested.zip x/platform-tools/adb.exe x/platform-tools/AdbWinApi.dll
             x/platform-tools/AdbWinUsbApi.dll)
check_refused(nested ${WORK}/nested.zip "holds no adb.exe")
check_refused(missing ${WORK}/does-not-exist.zip "No tool archive at")

file(REMOVE_RECURSE ${WORK})
