# Build settings. The program itself reads no configuration at run time.
set(VMX_UPDATE_HOST "update.velmorix.invalid" CACHE STRING
    "Host name of the update server (the installer folder is https://HOST/installer/)")
set(VMX_TOOL_ARCHIVE "" CACHE FILEPATH
    "Zip of the ADB tools embedded for the build host; empty builds one from Debian's adb package")
set(VMX_TEST_CA_FILE "" CACHE FILEPATH
    "Tests only: an extra trust anchor (PEM) for HTTPS; release builds leave it empty")
set(VMX_TIME_DIVISOR "1" CACHE STRING
    "Tests only: every wait of the program is divided by this number")
set(VMX_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(VMX_BUILD_BENCH "Build the benchmarks" OFF)
option(VMX_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; nothing else is meant to be built)" OFF)

# A build for users that has no real update server can never update itself.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND
   (VMX_UPDATE_HOST STREQUAL "" OR VMX_UPDATE_HOST MATCHES "\\.invalid$"))
  message(WARNING "VMX_UPDATE_HOST is \"${VMX_UPDATE_HOST}\": this ${CMAKE_BUILD_TYPE} build "
                  "will never find an update. Set -DVMX_UPDATE_HOST=HOST for a build that users get "
                  "(scripts/package requires it).")
endif()
