# The platform is chosen here, once: CMAKE_SYSTEM_NAME names the file in
# cmake/platform/ that holds what the build needs to know about its
# platform. The layers and the test suites read those facts and never ask
# which platform it is; a port is its folders in the layers and its file.
#
# A platform file sets:
#   VMX_PLATFORM_NAME          the platform's name in messages
#   VMX_PLATFORM_DIRS          the folders of each layer that apply, most
#                              general first: one per kind of system (posix/,
#                              windows/) and, for the little that one system
#                              does its own way, one named after it (linux/,
#                              macos/). They pick the sources
#                              (vmx_platform_sources) and the test
#                              registrations (vmx_platform_tests).
#   VMX_PLATFORM_DEFINITIONS   compile definitions of every target
#   VMX_PLATFORM_OS_LIBRARIES  the system libraries vmx_os links
#   VMX_PLATFORM_TEST_CA       how an extra test CA (VMX_TEST_CA_FILE) reaches
#                              the HTTPS client: "program" (the client takes
#                              it beside the system's store), "store" (the
#                              client trusts the system's store alone and a
#                              test makes its CA trusted there) or "refused"
#                              (the system's store alone; configure stops)
#   VMX_PLATFORM_TERMINALS     the terminal back ends, the default first
#   VMX_PLATFORM_TOOLS_MISSING, VMX_PLATFORM_TOOLS_WHY
#                              where the platform has no ADB tools of its
#                              own: what a build without VMX_TOOL_ARCHIVE
#                              lacks, and what the archive must hold
#   VMX_PLATFORM_BUILDS_TESTS  whether this tree builds the test suites
# and defines these functions, which find packages in the folder that calls
# them (imported targets are seen only in the folder that found them):
#   vmx_platform_crypto_libraries(<out>)  the digests' library
#   vmx_platform_https_libraries(<out>)   the HTTPS client's libraries
#   vmx_platform_tool_zip(<given> <zip out> <depends out>)
#     the ADB tools the program carries: the archive <given> (VMX_TOOL_ARCHIVE)
#     checked and repacked as the program unpacks it, or without one the
#     platform's own; <zip out> is empty where it has none.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(vmx_platform macos)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" vmx_platform)
endif()
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/platform/${vmx_platform}.cmake)
  message(FATAL_ERROR "No platform file for ${CMAKE_SYSTEM_NAME} (cmake/platform/${vmx_platform}.cmake): "
                      "this tree builds for Linux, macOS and Windows")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/platform/${vmx_platform}.cmake)

# Nothing asks which platform it is: code that still reads VMX_PLATFORM
# stops the configure and says where the facts are.
function(vmx_platform_asked variable access)
  if(access MATCHES "READ_ACCESS")
    message(FATAL_ERROR "${variable} is no more: read the platform's facts (cmake/platform.cmake) "
                        "instead of asking which platform it is")
  endif()
endfunction()
variable_watch(VMX_PLATFORM vmx_platform_asked)

# vmx_platform_sources(<out> <folder>): the sources of <folder>'s platform
# subfolders that apply to this build.
function(vmx_platform_sources out folder)
  set(sources)
  foreach(dir ${VMX_PLATFORM_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${folder}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
