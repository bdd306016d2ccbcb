# Tool archives: a zip of ADB tools embedded in the executable at build time.
#
# vmx_tool_archive_library(NAME <lib> ZIP <path> [DEPENDS <target>...])
#   Makes the static library <lib> that defines the archive's bytes under the
#   names declared in src/upkeep/tool_bundle.h. A program links exactly one
#   such library beside vmx_upkeep. DEPENDS names the targets that produce
#   the zip when it is built by the build.
#
# vmx_tool_zip(OUTPUT <zip> TARGET <target> MEMBERS <name> <file> [<name> <file>...]
#              [DEPENDS <target or file>...])
#   A target that packs the files (generator expressions allowed) into <zip>
#   under the given flat member names, in that order.
#
# vmx_debian_tool_zip(OUTPUT <zip> TARGET <target>)
#   A target that packs Debian's adb with the libraries it loads from the
#   Android library folder, and libusb, into <zip> with flat member names.
#
# vmx_windows_tool_zip(INPUT <zip> OUTPUT <zip> TARGET <target>)
#   Checks now that INPUT holds Android's ADB tools for Windows (see
#   windows_tool_zip.cmake) and makes a target that repacks them flat.
#
# vmx_windows_tools_message(<var>)
#   What a Windows build of the program needs and where it comes from.
#
# vmx_windows_tool_members(<zip> <members var> <prefix var>)
#   The members a Windows program carries, by their flat names, and the
#   folder they are under in <zip> ("platform-tools/" or empty).
#
# vmx_macos_tool_zip(INPUT <zip> OUTPUT <zip> TARGET <target> CPU <arm64|x86_64>)
#   Checks now that INPUT holds an adb for macOS with a slice for CPU (see
#   macos_tool_zip.cmake) and makes a target that repacks it flat.
#
# vmx_macos_tools_message(<var> <cpu>)
#   What a macOS build of the program needs and where it comes from.
#
# vmx_macos_tool_adb(<zip> <cpu> <stage> <member var>)
#   Unpacks the adb of <zip> into <stage>/adb and stops unless it is a
#   Mach-O file with a slice for <cpu>; <member> is its name in <zip>.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/macho_cpus.cmake)

set(VMX_WINDOWS_TOOLS_REQUIRED adb.exe AdbWinApi.dll AdbWinUsbApi.dll)


function(vmx_tool_archive_library)
  cmake_parse_arguments(A "" "NAME;ZIP" "DEPENDS" ${ARGN})
  if(NOT A_NAME OR NOT A_ZIP)
    message(FATAL_ERROR "vmx_tool_archive_library needs NAME and ZIP")
  endif()
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_bytes.S)
  set(template ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tool_archive.S.in)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tool_archive_source.cmake)
  # Written when the zip is built, with its digest (see the template); left
  # as it is while the zip's bytes stay the same.
  add_custom_command(
    OUTPUT ${asm}
    COMMAND ${CMAKE_COMMAND} -DZIP=${A_ZIP} -DTEMPLATE=${template} -DOUTPUT=${asm} -P ${script}
    DEPENDS ${A_ZIP} ${template} ${script}
    COMMENT "Embedding ${A_ZIP}"
    VERBATIM)
  add_library(${A_NAME} STATIC ${asm})
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${A_ZIP})
  if(A_DEPENDS)
    add_dependencies(${A_NAME} ${A_DEPENDS})
  endif()
endfunction()

function(vmx_tool_zip)
  cmake_parse_arguments(A "" "OUTPUT;TARGET" "MEMBERS;DEPENDS" ${ARGN})
  list(LENGTH A_MEMBERS n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "vmx_tool_zip: MEMBERS takes pairs of member name and file")
  endif()
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_stage)
  set(copies)
  set(names)
  set(files)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET A_MEMBERS ${i} name)
    list(GET A_MEMBERS ${j} file)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage}/${name})
    list(APPEND names ${name})
    list(APPEND files ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${A_OUTPUT} --format=zip
            ${names}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    DEPENDS ${files} ${A_DEPENDS}
    COMMENT "Packing ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${A_TARGET} DEPENDS ${A_OUTPUT})
endfunction()

function(vmx_debian_tool_zip)
  cmake_parse_arguments(A "" "OUTPUT;TARGET" "" ${ARGN})
  set(adb /usr/lib/android-sdk/platform-tools/adb)
  if(NOT EXISTS ${adb})
    message(FATAL_ERROR "Debian's adb is missing (${adb}): install the adb package "
                        "or set VMX_TOOL_ARCHIVE to a zip of the tools")
  endif()
  add_custom_command(
    OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DADB=${adb} -DOUTPUT=${A_OUTPUT}
            -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_stage
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian_tool_zip.cmake
    DEPENDS ${adb} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian_tool_zip.cmake
    COMMENT "Packing Debian's adb into ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${A_TARGET} DEPENDS ${A_OUTPUT})
endfunction()

function(vmx_windows_tools_message out)
  string(CONCAT text
      "The Windows program carries Android's ADB tools for Windows, which no "
      "package here provides: set VMX_TOOL_ARCHIVE to the platform-tools zip for Windows "
      "as Android publishes it (members under \"platform-tools/\"), or to a flat zip, "
      "holding \"adb.exe\", \"AdbWinApi.dll\", \"AdbWinUsbApi.dll\" and any DLL that "
      "adb.exe needs beside it. Test builds (vmxuninstaller_demo, vmxuninstaller_runs) "
      "carry carsim.exe as \"adb.exe\" and need none of it.")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(vmx_windows_tool_members zip members_var prefix_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  vmx_windows_tools_message(why)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} is not a readable zip (${err}). ${why}")
  endif()
  string(REPLACE "\n" ";" entries "${listing}")
  if("platform-tools/adb.exe" IN_LIST entries)
    set(prefix "platform-tools/")
  elseif("adb.exe" IN_LIST entries)
    set(prefix "")
  else()
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} holds no adb.exe (at its top or under "
                        "platform-tools/). ${why}")
  endif()
  set(members adb.exe)
  foreach(e IN LISTS entries)
    string(LENGTH "${prefix}" n)
    if(n GREATER 0)
      string(FIND "${e}" "${prefix}" at)
      if(NOT at EQUAL 0)
        continue()
      endif()
      string(SUBSTRING "${e}" ${n} -1 e)
    endif()
    # Only what lies beside adb.exe, where the loader looks first.
    if(e MATCHES "^[^/\\\\]+\\.[dD][lL][lL]$")
      list(APPEND members "${e}")
    endif()
  endforeach()
  foreach(r IN LISTS VMX_WINDOWS_TOOLS_REQUIRED)
    if(NOT r IN_LIST members)
      message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} lacks ${prefix}${r}. ${why}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES members)
  set(${members_var} ${members} PARENT_SCOPE)
  set(${prefix_var} "${prefix}" PARENT_SCOPE)
endfunction()

function(vmx_windows_tool_zip)
  cmake_parse_arguments(A "" "INPUT;OUTPUT;TARGET" "" ${ARGN})
  # Checked now, so a wrong archive stops the configure rather than the build.
  vmx_windows_tool_members("${A_INPUT}" members prefix)
  message(STATUS "Windows ADB tools from ${A_INPUT}: ${members}")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_tool_zip.cmake)
  add_custom_command(
    OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${A_INPUT} -DOUTPUT=${A_OUTPUT}
            -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_stage -P ${script}
    DEPENDS ${A_INPUT} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Repacking the Windows ADB tools into ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${A_TARGET} DEPENDS ${A_OUTPUT})
endfunction()

function(vmx_macos_tools_message out cpu)
  string(CONCAT text
      "The macOS program carries Android's adb for macOS, which no package here "
      "provides: set VMX_TOOL_ARCHIVE to the platform-tools zip for macOS as Android "
      "publishes it (member \"platform-tools/adb\"), or to a zip holding \"adb\" at its "
      "top, with an adb that runs on ${cpu} (a universal adb serves both kinds of Mac). "
      "Test builds (vmxuninstaller_demo, vmxuninstaller_runs) carry carsim as \"adb\" "
      "and need none of it.")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(vmx_macos_tool_adb zip cpu stage member_var)
  vmx_macos_tools_message(why ${cpu})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} is not a readable zip (${err}). ${why}")
  endif()
  string(REPLACE "\n" ";" entries "${listing}")
  if("platform-tools/adb" IN_LIST entries)
    set(member platform-tools/adb)
  elseif("adb" IN_LIST entries)
    set(member adb)
  elseif("platform-tools/adb.exe" IN_LIST entries OR "adb.exe" IN_LIST entries)
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} holds Android's tools for Windows "
                        "(adb.exe), not for macOS. ${why}")
  else()
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip} holds no adb (at its top or under "
                        "platform-tools/). ${why}")
  endif()
  file(REMOVE_RECURSE ${stage})
  file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${stage}/in PATTERNS ${member})
  if(NOT EXISTS ${stage}/in/${member} OR IS_DIRECTORY ${stage}/in/${member}
     OR IS_SYMLINK ${stage}/in/${member})
    file(REMOVE_RECURSE ${stage})
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip}: ${member} is no plain file. ${why}")
  endif()
  file(RENAME ${stage}/in/${member} ${stage}/adb)
  file(REMOVE_RECURSE ${stage}/in)
  vmx_macho_cpus(${stage}/adb cpus kind)
  if(kind STREQUAL "ELF")
    set(problem "is a Linux program (ELF), not one for macOS")
  elseif(kind STREQUAL "PE")
    set(problem "is a Windows program (PE), not one for macOS")
  elseif(NOT kind STREQUAL "Mach-O")
    set(problem "is no macOS program")
  elseif(NOT cpu IN_LIST cpus)
    string(REPLACE ";" ", " held "${cpus}")
    set(problem "has no slice for ${cpu} (it holds ${held})")
  endif()
  if(problem)
    file(REMOVE_RECURSE ${stage})
    message(FATAL_ERROR "VMX_TOOL_ARCHIVE ${zip}: its ${member} ${problem}. ${why}")
  endif()
  set(${member_var} ${member} PARENT_SCOPE)
endfunction()

function(vmx_macos_tool_zip)
  cmake_parse_arguments(A "" "INPUT;OUTPUT;TARGET;CPU" "" ${ARGN})
  # Checked now, so a wrong archive stops the configure rather than the build.
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}_stage)
  vmx_macos_tool_adb("${A_INPUT}" ${A_CPU} ${stage} member)
  vmx_macho_cpus(${stage}/adb cpus kind)
  file(REMOVE_RECURSE ${stage})
  message(STATUS "macOS adb from ${A_INPUT} (${member}): ${cpus}")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/macos_tool_zip.cmake)
  add_custom_command(
    OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${A_INPUT} -DCPU=${A_CPU} -DOUTPUT=${A_OUTPUT}
            -DSTAGE=${stage} -P ${script}
    DEPENDS ${A_INPUT} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/macho_cpus.cmake
    COMMENT "Repacking the macOS adb into ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${A_TARGET} DEPENDS ${A_OUTPUT})
endfunction()
