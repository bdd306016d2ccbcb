# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P windows_tool_configure_test.cmake
# Configures the tree for Windows, one build folder for every case so the
# compiler checks run once.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/platform_tools.cmake)
find_program(cross x86_64-w64-mingw32-g++-posix)
if(NOT cross)
  message("no cross compiler: test skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(build ${WORK}/build)

# Configures with the given settings; sets `rc` and `said` (line breaks as blanks).
macro(configure)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
endmacro()

set(members "\"adb.exe\", \"AdbWinApi.dll\", \"AdbWinUsbApi.dll\" and any DLL that adb.exe needs beside it")

# A test build: the tree configures, the release program is left out and
# says why; asked for by name it fails with the same words.
configure(-DCMAKE_BUILD_TYPE=Debug -DVMX_TOOL_ARCHIVE=)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the test build does not configure: ${said}")
endif()
if(NOT said MATCHES "vmxuninstaller is not built: no ADB tools for Windows.*${members}")
  message(FATAL_ERROR "the test build does not say why the program is left out: ${said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target vmxuninstaller
                RESULT_VARIABLE brc OUTPUT_VARIABLE bo ERROR_VARIABLE be)
string(REGEX REPLACE "[ \n]+" " " built "${bo}${be}")
if(brc EQUAL 0 OR NOT built MATCHES "vmxuninstaller: no ADB tools for Windows.*${members}")
  message(FATAL_ERROR "building vmxuninstaller without tools: ${built}")
endif()

# A build for users stops at configure time and names the members.
configure(-DCMAKE_BUILD_TYPE=Release -DVMX_UPDATE_HOST=updates.example.com -DVMX_TOOL_ARCHIVE=)
if(rc EQUAL 0)
  message(FATAL_ERROR "a release configure without the tools succeeded")
endif()
if(NOT said MATCHES "VMX_TOOL_ARCHIVE.*platform-tools/.*${members}")
  message(FATAL_ERROR "the release configure does not name the members: ${said}")
endif()

# A wrong archive stops the configure too.
vmx_fake_zip(${WORK}/no-usb-api.zip platform-tools/adb.exe platform-tools/AdbWinApi.dll)
configure(-DVMX_TOOL_ARCHIVE=${WORK}/no-usb-api.zip)
if(rc EQUAL 0 OR NOT said MATCHES "lacks platform-tools/AdbWinUsbApi.dll")
  message(FATAL_ERROR "an archive without AdbWinUsbApi.dll: ${said}")
endif()

# Android's zip as published configures the release program.
vmx_fake_zip(${WORK}/platform-tools-windows.zip ${VMX_PLATFORM_TOOLS_MEMBERS})
configure(-DVMX_TOOL_ARCHIVE=${WORK}/platform-tools-windows.zip)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the release configure with Android's zip failed: ${said}")
endif()
if(NOT said MATCHES "Windows ADB tools from .*: adb.exe;AdbWinApi.dll;AdbWinUsbApi.dll;libwinpthread-1.dll")
  message(FATAL_ERROR "the release configure does not take the tools: ${said}")
endif()

file(REMOVE_RECURSE ${WORK})
