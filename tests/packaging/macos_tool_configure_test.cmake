# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P macos_tool_configure_test.cmake
# Configures the tree for macOS on arm64 with Zig, one build folder for
# every case so the compiler checks run once; the adb files are real Mach-O
# files made by Zig (and llvm-lipo-14 for the universal one).
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/platform_tools.cmake)
set(zig ${SOURCE_DIR}/cmake/toolchains/zig)
if(NOT EXISTS ${SOURCE_DIR}/build/tools/zig-0.11.0/zig)
  message("zig is not installed: test skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(build ${WORK}/build)

# Configures with the given settings; sets `rc` and `said` (line breaks as blanks).
macro(configure)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/zig-aarch64-macos.cmake ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
endmacro()

# adb_zip(<zip> <member> <file>): a zip like Android's with <file> as its adb.
function(adb_zip zip member file)
  file(REMOVE_RECURSE ${zip}.stage)
  get_filename_component(dir ${zip}.stage/${member} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${file} ${zip}.stage/${member})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${member}
                  WORKING_DIRECTORY ${zip}.stage RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make ${zip}")
  endif()
endfunction()

file(WRITE ${WORK}/adb.c "int main(void) { return 0; }\n")
foreach(cpu aarch64 x86_64)
  execute_process(COMMAND ${zig}/${cpu}-macos-cc -o ${WORK}/adb-${cpu} ${WORK}/adb.c
                  RESULT_VARIABLE rc ERROR_VARIABLE e)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zig cannot build for ${cpu}: ${e}")
  endif()
endforeach()
execute_process(COMMAND llvm-lipo-14 -create ${WORK}/adb-aarch64 ${WORK}/adb-x86_64
                        -output ${WORK}/adb-universal RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-lipo-14 cannot make a universal adb")
endif()
set(must "platform-tools/adb.*universal adb")

# A test build: the tree configures, the release program is left out and
# says why.
configure(-DCMAKE_BUILD_TYPE=Debug -DVMX_TOOL_ARCHIVE=)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the test build does not configure: ${said}")
endif()
if(NOT said MATCHES "vmxuninstaller is not built: no adb for macOS.*${must}")
  message(FATAL_ERROR "the test build does not say why the program is left out: ${said}")
endif()

# A build for users stops at configure time and names the member.
configure(-DCMAKE_BUILD_TYPE=Release -DVMX_UPDATE_HOST=updates.example.com -DVMX_TOOL_ARCHIVE=)
if(rc EQUAL 0 OR NOT said MATCHES "vmxuninstaller: no adb for macOS.*${must}")
  message(FATAL_ERROR "a release configure without the tools: ${said}")
endif()

# (zip, member, adb file, what the configure must say)
set(cases
    "intel.zip|platform-tools/adb|${WORK}/adb-x86_64|no slice for arm64 \\(it holds x86_64\\)"
    "linux.zip|platform-tools/adb|/bin/true|is a Linux program \\(ELF\\)"
    "universal.zip|platform-tools/adb|${WORK}/adb-universal|macOS adb from .*: x86_64.arm64"
    "flat.zip|adb|${WORK}/adb-aarch64|macOS adb from .*\\(adb\\): arm64")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" f "${case}")
  list(GET f 0 zip)
  list(GET f 1 member)
  list(GET f 2 adb)
  list(GET f 3 want)
  adb_zip(${WORK}/${zip} ${member} ${adb})
  configure(-DVMX_TOOL_ARCHIVE=${WORK}/${zip})
  if(want MATCHES "^macOS adb from")
    set(ok rc EQUAL 0)
  else()
    set(ok NOT rc EQUAL 0)
  endif()
  if(NOT (${ok}) OR NOT said MATCHES "${want}")
    message(FATAL_ERROR "${zip}: status ${rc}, expected '${want}': ${said}")
  endif()
endforeach()

# macOS's libcurl takes no extra trust anchor: a build that names one stops.
configure(-DVMX_TEST_CA_FILE=${WORK}/adb.c)
if(rc EQUAL 0 OR NOT said MATCHES "trusts the system's store alone")
  message(FATAL_ERROR "a macOS build with an extra CA: ${said}")
endif()

file(REMOVE_RECURSE ${WORK})
