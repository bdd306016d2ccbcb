# macOS on arm64 or x86-64 (CMAKE_SYSTEM_PROCESSOR), built from Debian with
# Zig: nothing of a macOS tree runs here, so it builds the programs alone
# and the checks in tests/packaging read them as files.
include(${CMAKE_CURRENT_LIST_DIR}/posix.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../tool_archive.cmake)
set(VMX_PLATFORM_NAME macOS)
list(APPEND VMX_PLATFORM_DIRS macos)
# The terminal is posix.cmake's self-drawn one alone: there are no ncurses
# headers for macOS here. The system's libcurl is built with LibreSSL and
# trusts the system's bundle /etc/ssl/cert.pem (not the keychain); the
# program adds nothing to it.
set(VMX_PLATFORM_TEST_CA refused)
if(CMAKE_CROSSCOMPILING)
  set(VMX_PLATFORM_BUILDS_TESTS OFF)
  # macOS's own libraries through their stubs.
  include(${CMAKE_CURRENT_LIST_DIR}/../macos_libraries.cmake)
endif()

# CommonCrypto is part of the system library; the signature check needs
# the Security framework and Core Foundation (from Debian through their
# stubs, macos_libraries.cmake).
function(vmx_platform_crypto_libraries out)
  if(VMX_MACOS_SECURITY_LIBS)
    set(${out} ${VMX_MACOS_SECURITY_LIBS} PARENT_SCOPE)
  else()
    set(${out} "-framework Security" "-framework CoreFoundation" PARENT_SCOPE)
  endif()
endfunction()

function(vmx_platform_https_libraries out)
  find_package(CURL REQUIRED)
  set(${out} CURL::libcurl PARENT_SCOPE)
endfunction()

# Only an adb that runs on this Mac's processor is taken, flat; no package
# here has one.
function(vmx_platform_tool_zip given zip_out depends_out)
  set(${zip_out} "" PARENT_SCOPE)
  set(${depends_out} "" PARENT_SCOPE)
  if(NOT given)
    return()
  endif()
  set(zip ${CMAKE_CURRENT_BINARY_DIR}/tools_macos.zip)
  vmx_macos_tool_zip(INPUT ${given} OUTPUT ${zip} TARGET vmx_tool_zip CPU ${CMAKE_SYSTEM_PROCESSOR})
  set(${zip_out} ${zip} PARENT_SCOPE)
  set(${depends_out} vmx_tool_zip PARENT_SCOPE)
endfunction()
set(VMX_PLATFORM_TOOLS_MISSING "no adb for macOS")
vmx_macos_tools_message(VMX_PLATFORM_TOOLS_WHY ${CMAKE_SYSTEM_PROCESSOR})
