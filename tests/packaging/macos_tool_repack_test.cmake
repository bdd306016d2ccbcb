# cmake -DSOURCE_DIR=<tree> -DWORK=<dir> -P macos_tool_repack_test.cmake
# The adb a macOS program carries: taken from Android's zip or a flat one,
# only when its Mach-O header has a slice for the program's CPU.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/platform_tools.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(script ${SOURCE_DIR}/cmake/macos_tool_zip.cmake)

# Case: name, member the adb is under, its bytes, the program's CPU, and
# "ok" or what the refusal must say.
set(cases
    "universal for arm64|platform-tools/adb|${VMX_MACHO_UNIVERSAL}|arm64|ok"
    "universal for x86_64|platform-tools/adb|${VMX_MACHO_UNIVERSAL}|x86_64|ok"
    "flat thin x86_64|adb|${VMX_MACHO_THIN_X86_64}|x86_64|ok"
    "thin arm64|platform-tools/adb|${VMX_MACHO_THIN_ARM64}|arm64|ok"
    "64-bit universal|platform-tools/adb|${VMX_MACHO_UNIVERSAL64_ARM64}|arm64|ok"
    "thin x86_64 on arm64|platform-tools/adb|${VMX_MACHO_THIN_X86_64}|arm64|has no slice for arm64 \\(it holds x86_64\\)"
    "thin arm64 on x86_64|adb|${VMX_MACHO_THIN_ARM64}|x86_64|has no slice for x86_64 \\(it holds arm64\\)"
    "32-bit|platform-tools/adb|${VMX_MACHO_THIN_I386}|x86_64|has no slice for x86_64 \\(it holds i386\\)"
    "old universal|platform-tools/adb|${VMX_MACHO_UNIVERSAL_OLD}|x86_64|no slice for x86_64 \\(it holds i386, ppc\\)"
    "cut universal|platform-tools/adb|${VMX_MACHO_UNIVERSAL_CUT}|arm64|platform-tools/adb is no macOS program"
    "java class|adb|${VMX_JAVA_CLASS}|arm64|adb is no macOS program"
    "linux adb|platform-tools/adb|${VMX_ELF_X86_64}|x86_64|is a Linux program \\(ELF\\)"
    "windows adb named adb|adb|${VMX_PE}|x86_64|is a Windows program \\(PE\\)"
    "windows tools|platform-tools/adb.exe|${VMX_PE}|x86_64|holds Android's tools for Windows"
    "adb too deep|x/platform-tools/adb|${VMX_MACHO_UNIVERSAL}|arm64|holds no adb"
    "empty adb|adb||arm64|adb is no macOS program")

set(i 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" f "${case}")
  list(GET f 0 name)
  list(GET f 1 member)
  list(GET f 2 hex)
  list(GET f 3 cpu)
  list(GET f 4 want)
  math(EXPR i "${i} + 1")
  set(zip ${WORK}/${i}-in.zip)
  set(out ${WORK}/${i}-out.zip)
  vmx_adb_zip(${zip} ${member} "${hex}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${zip} -DCPU=${cpu} -DOUTPUT=${out}
                          -DSTAGE=${WORK}/${i}-stage -P ${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REGEX REPLACE "[ \n]+" " " said "${o}${e}")
  if(EXISTS ${WORK}/${i}-stage)
    message(FATAL_ERROR "${name}: the stage folder was left behind")
  endif()
  if(NOT want STREQUAL "ok")
    if(rc EQUAL 0 OR EXISTS ${out})
      message(FATAL_ERROR "${name}: accepted")
    endif()
    # Every refusal also says what the archive must hold.
    if(NOT said MATCHES "${want}" OR NOT said MATCHES "platform-tools/adb.*universal adb")
      message(FATAL_ERROR "${name}: the message does not match '${want}': ${said}")
    endif()
    continue()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: refused: ${said}")
  endif()
  # One member, "adb", executable, with the bytes it had.
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${out} OUTPUT_VARIABLE listing)
  string(STRIP "${listing}" listing)
  if(NOT listing MATCHES "^-rwxr-xr-x [^\n]* adb$")
    message(FATAL_ERROR "${name}: the flat archive holds: ${listing}")
  endif()
  file(MAKE_DIRECTORY ${WORK}/${i}-check)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${out} WORKING_DIRECTORY ${WORK}/${i}-check)
  file(READ ${WORK}/${i}-check/adb got HEX)
  if(NOT got STREQUAL hex)
    message(FATAL_ERROR "${name}: adb holds ${got}, expected ${hex}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK}/none.zip -DCPU=arm64 -P ${script}
                RESULT_VARIABLE rc ERROR_VARIABLE e)
if(rc EQUAL 0 OR NOT e MATCHES "No tool archive at")
  message(FATAL_ERROR "a missing archive: ${e}")
endif()

file(REMOVE_RECURSE ${WORK})
