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
include_guard(GLOBAL)


function(vmx_tool_archive_library)
  cmake_parse_arguments(A "" "NAME;ZIP" "DEPENDS" ${ARGN})
  if(NOT A_NAME OR NOT A_ZIP)
    message(FATAL_ERROR "vmx_tool_archive_library needs NAME and ZIP")
  endif()
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_bytes.S)
  set(VMX_TOOL_ZIP ${A_ZIP})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tool_archive.S.in ${asm} @ONLY)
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
