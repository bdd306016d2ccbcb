# carsim as the program's ADB tools: a zip whose one member "adb" is the
# carsim binary, embedded like the real tools. A program built with it drives
# the simulated car exactly as it would drive a real one.
include(${CMAKE_SOURCE_DIR}/cmake/tool_archive.cmake)
# The include guard keeps the folder variable in the scope that first read it.
set(VMX_TOOL_ARCHIVE_DIR ${CMAKE_SOURCE_DIR}/cmake)

set(VMX_CARSIM_ZIP ${CMAKE_CURRENT_BINARY_DIR}/carsim_tools.zip)
set(carsim_stage ${CMAKE_CURRENT_BINARY_DIR}/carsim_tools_stage)
add_custom_command(
  OUTPUT ${VMX_CARSIM_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${carsim_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${carsim_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:carsim> ${carsim_stage}/adb
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VMX_CARSIM_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${carsim_stage}
          ${CMAKE_COMMAND} -E tar cf ${VMX_CARSIM_ZIP} --format=zip adb
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${carsim_stage}
  DEPENDS carsim
  COMMENT "Packing carsim as adb into ${VMX_CARSIM_ZIP}"
  VERBATIM)
add_custom_target(vmx_carsim_tool_zip DEPENDS ${VMX_CARSIM_ZIP})
vmx_tool_archive_library(NAME vmx_carsim_tool_archive ZIP ${VMX_CARSIM_ZIP}
                         DEPENDS vmx_carsim_tool_zip)

# vmx_carsim_program(<name> UPKEEP <upkeep library> [SOURCES <extra sources>])
# The program itself with carsim as its ADB tools.
function(vmx_carsim_program name)
  cmake_parse_arguments(P "" "UPKEEP" "SOURCES" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src/vmxuninstaller)
  add_executable(${name} ${dir}/main.cpp ${dir}/ui_runner.cpp ${P_SOURCES})
  target_link_libraries(${name} PRIVATE vmx_removal vmx_ui vmx_term vmx_os vmx_adb vmx_shared
                        ${P_UPKEEP} vmx_carsim_tool_archive)
endfunction()

# The demo: the real program, real waits and real update check, against carsim.
vmx_carsim_program(vmxuninstaller_demo UPKEEP vmx_upkeep)
