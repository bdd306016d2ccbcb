# carsim as the program's ADB tools: a zip whose one member is the carsim
# binary under the adb executable's name ("adb", or "adb.exe" on Windows),
# embedded like the real tools. A program built with it drives the simulated
# car exactly as it would drive a real one.
include(${CMAKE_SOURCE_DIR}/cmake/tool_archive.cmake)

vmx_tool_zip(OUTPUT ${VMX_CARSIM_TOOL_ZIP} TARGET vmx_carsim_tool_zip
             MEMBERS adb${CMAKE_EXECUTABLE_SUFFIX} $<TARGET_FILE:carsim> DEPENDS carsim)
vmx_tool_archive_library(NAME vmx_carsim_tool_archive ZIP ${VMX_CARSIM_TOOL_ZIP}
                         DEPENDS vmx_carsim_tool_zip)

# vmx_carsim_program(<name> UPKEEP <upkeep library> [TERMINAL <back end library>]
#                    [SOURCES <extra sources>])
# The program itself with carsim as its ADB tools; its terminal the build's
# chosen one unless TERMINAL names another (vmx_term_ansi, vmx_term_ncurses).
function(vmx_carsim_program name)
  cmake_parse_arguments(P "" "UPKEEP;TERMINAL" "SOURCES" ${ARGN})
  if(NOT P_TERMINAL)
    set(P_TERMINAL vmx_terminal)
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/src/vmxuninstaller)
  add_executable(${name} ${dir}/main.cpp ${dir}/ui_runner.cpp ${P_SOURCES})
  target_link_libraries(${name} PRIVATE vmx_removal vmx_ui ${P_TERMINAL} vmx_os vmx_adb
                        vmx_shared ${P_UPKEEP} vmx_carsim_tool_archive)
endfunction()

# The demo: the real program, real waits and real update check, against carsim.
vmx_carsim_program(vmxuninstaller_demo UPKEEP vmx_upkeep)
