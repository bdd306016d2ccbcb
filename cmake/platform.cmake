# The platform is chosen here, once. Each layer keeps one folder per kind of
# system (posix/, windows/) and, for the little that one system does its own
# way, a folder named after it (linux/, macos/); VMX_PLATFORM_DIRS lists the
# folders that apply to this build, most general first.
if(WIN32)
  set(VMX_PLATFORM windows)
  set(VMX_PLATFORM_DIRS windows)
elseif(APPLE)
  set(VMX_PLATFORM macos)
  set(VMX_PLATFORM_DIRS posix macos)
  if(CMAKE_CROSSCOMPILING)
    # Built from Debian: macOS's own libraries through their stubs.
    include(${CMAKE_CURRENT_LIST_DIR}/macos_libraries.cmake)
  endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(VMX_PLATFORM linux)
  set(VMX_PLATFORM_DIRS posix linux)
else()
  message(FATAL_ERROR "No platform layer for ${CMAKE_SYSTEM_NAME}: Linux, macOS and Windows are supported")
endif()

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
