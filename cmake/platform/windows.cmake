# Windows x64, cross-built with mingw-w64; its tests run under Wine here.
include(${CMAKE_CURRENT_LIST_DIR}/../tool_archive.cmake)
set(VMX_PLATFORM_NAME Windows)
set(VMX_PLATFORM_DIRS windows)
# windows.h without the rarely used APIs (winsock.h among them, which would
# clash with winsock2.h) and without its min/max macros.
set(VMX_PLATFORM_DEFINITIONS WIN32_LEAN_AND_MEAN NOMINMAX)
set(VMX_PLATFORM_OS_LIBRARIES ws2_32)
set(VMX_PLATFORM_TERMINALS console)
# WinHTTP trusts the system's store alone; a test puts its CA there.
set(VMX_PLATFORM_TEST_CA store)
set(VMX_PLATFORM_BUILDS_TESTS ON)

# CNG is loaded from System32 when first used, never imported.
function(vmx_platform_crypto_libraries out)
  set(${out} "" PARENT_SCOPE)
endfunction()

# WinHTTP too, through the system layer's loader.
function(vmx_platform_https_libraries out)
  set(${out} vmx_os PARENT_SCOPE)
endfunction()

# Android's zip as published is accepted; the program unpacks a flat one.
# No package here has the tools.
function(vmx_platform_tool_zip given zip_out depends_out)
  set(${zip_out} "" PARENT_SCOPE)
  set(${depends_out} "" PARENT_SCOPE)
  if(NOT given)
    return()
  endif()
  set(zip ${CMAKE_CURRENT_BINARY_DIR}/tools_win64.zip)
  vmx_windows_tool_zip(INPUT ${given} OUTPUT ${zip} TARGET vmx_tool_zip)
  set(${zip_out} ${zip} PARENT_SCOPE)
  set(${depends_out} vmx_tool_zip PARENT_SCOPE)
endfunction()
set(VMX_PLATFORM_TOOLS_MISSING "no ADB tools for Windows")
vmx_windows_tools_message(VMX_PLATFORM_TOOLS_WHY)
