# Linux (Debian 12 here): the program and its tests are built and run on
# the build machine.
include(${CMAKE_CURRENT_LIST_DIR}/posix.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../tool_archive.cmake)
set(VMX_PLATFORM_NAME Linux)
list(APPEND VMX_PLATFORM_DIRS linux)
# ncurses by default; the self-drawn one as on macOS.
list(PREPEND VMX_PLATFORM_TERMINALS ncurses)
# libcurl over OpenSSL, which takes an extra trust anchor.
set(VMX_PLATFORM_TEST_CA program)

function(vmx_platform_crypto_libraries out)
  find_package(OpenSSL REQUIRED)
  set(${out} OpenSSL::Crypto PARENT_SCOPE)
endfunction()

function(vmx_platform_https_libraries out)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  set(${out} CURL::libcurl OpenSSL::SSL OpenSSL::Crypto PARENT_SCOPE)
endfunction()

# A given archive is carried as it is; without one, Debian's adb with the
# libraries it loads.
function(vmx_platform_tool_zip given zip_out depends_out)
  if(given)
    set(${zip_out} ${given} PARENT_SCOPE)
    set(${depends_out} "" PARENT_SCOPE)
    return()
  endif()
  set(zip ${CMAKE_CURRENT_BINARY_DIR}/tools_linux64.zip)
  vmx_debian_tool_zip(OUTPUT ${zip} TARGET vmx_tool_zip)
  set(${zip_out} ${zip} PARENT_SCOPE)
  set(${depends_out} vmx_tool_zip PARENT_SCOPE)
endfunction()
