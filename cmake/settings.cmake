# Build settings. The program itself reads no configuration at run time.
set(VMX_UPDATE_HOST "update.velmorix.invalid" CACHE STRING
    "Host name of the update server (the installer folder is https://HOST/installer/)")
set(VMX_UPDATE_KEY_FILE "" CACHE FILEPATH
    "PEM file of the public key that signs updates; empty: updates are taken on their checksum alone")
set(VMX_RELEASE "0" CACHE STRING
    "Release number of this build; an update is taken only from a greater one (scripts/package sets it)")
set(VMX_TOOL_ARCHIVE "" CACHE FILEPATH
    "Zip of the ADB tools embedded for the build host; empty builds one from Debian's adb package")
set(VMX_TEST_CA_FILE "" CACHE FILEPATH
    "Tests only: an extra trust anchor (PEM) for HTTPS; release builds leave it empty")
set(VMX_TIME_DIVISOR "1" CACHE STRING
    "Tests only: every wait of the program is divided by this number")
set(VMX_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(VMX_BUILD_BENCH "Build the benchmarks" OFF)
option(VMX_FUZZ "Build the libFuzzer targets in fuzz/ (clang only; nothing else is meant to be built)" OFF)
option(VMX_PACKAGING "A build for users, as scripts/package makes it: every test-only setting stops the configure" OFF)

# A build for users that has no real update server can never update itself.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND
   (VMX_UPDATE_HOST STREQUAL "" OR VMX_UPDATE_HOST MATCHES "\\.invalid$"))
  message(WARNING "VMX_UPDATE_HOST is \"${VMX_UPDATE_HOST}\": this ${CMAKE_BUILD_TYPE} build "
                  "will never find an update. Set -DVMX_UPDATE_HOST=HOST for a build that users get "
                  "(scripts/package requires it).")
endif()

string(LENGTH "${VMX_RELEASE}" vmx_release_digits)
if(NOT VMX_RELEASE MATCHES "^(0|[1-9][0-9]*)$" OR vmx_release_digits GREATER 18)
  message(FATAL_ERROR "VMX_RELEASE is \"${VMX_RELEASE}\": a release number is a non-negative "
                      "integer of at most 18 digits, without leading zeros")
endif()
# What a published program must never carry, whatever a reused cache or
# the caller left set.
if(VMX_PACKAGING)
  set(vmx_test_settings)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    list(APPEND vmx_test_settings "CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} (not Release)")
  endif()
  foreach(setting VMX_TEST_CA_FILE VMX_SANITIZE VMX_CARSIM_TOOLS VMX_FUZZ VMX_BUILD_BENCH)
    if(${setting})
      list(APPEND vmx_test_settings "${setting}=${${setting}}")
    endif()
  endforeach()
  if(NOT VMX_TIME_DIVISOR STREQUAL "1")
    list(APPEND vmx_test_settings "VMX_TIME_DIVISOR=${VMX_TIME_DIVISOR}")
  endif()
  foreach(flags CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_ASM_FLAGS CMAKE_C_FLAGS_RELEASE
                CMAKE_CXX_FLAGS_RELEASE CMAKE_ASM_FLAGS_RELEASE CMAKE_EXE_LINKER_FLAGS
                CMAKE_EXE_LINKER_FLAGS_RELEASE)
    if("${${flags}}" MATCHES "-fsanitize|--coverage|-fprofile-")
      list(APPEND vmx_test_settings "${flags}=${${flags}}")
    endif()
  endforeach()
  if(NOT VMX_UPDATE_KEY_FILE)
    list(APPEND vmx_test_settings "no VMX_UPDATE_KEY_FILE")
  endif()
  if(vmx_test_settings)
    list(JOIN vmx_test_settings "; " vmx_found)
    message(FATAL_ERROR "A packaging build (VMX_PACKAGING) is built for users and takes no "
                        "test-only setting: ${vmx_found}")
  endif()
endif()

# The point of the update key, read once here; empty without a key.
set(VMX_UPDATE_KEY_POINT "")
if(VMX_UPDATE_KEY_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/update_key.cmake)
  vmx_update_key_point(VMX_UPDATE_KEY_POINT "${VMX_UPDATE_KEY_FILE}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VMX_UPDATE_KEY_FILE}")
  # Release 0 is below every statement ever signed for its host: such a
  # program would take each of them, the oldest build included.
  if(VMX_RELEASE STREQUAL "0")
    message(FATAL_ERROR "VMX_RELEASE is 0 in a build with an update key (VMX_UPDATE_KEY_FILE): it "
                        "would install any build ever signed with that key for its host, older ones "
                        "too. Set VMX_RELEASE to this build's release number (scripts/package does).")
  endif()
elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT VMX_UPDATE_HOST STREQUAL "" AND
       NOT VMX_UPDATE_HOST MATCHES "\\.invalid$")
  message(WARNING
    "\n*** NO UPDATE KEY ***\n"
    "This ${CMAKE_BUILD_TYPE} build updates itself from ${VMX_UPDATE_HOST} but carries no update "
    "key: it will install whatever that server (or whoever controls it or its certificate) serves "
    "under the published checksum. Set -DVMX_UPDATE_KEY_FILE=update-key.pub.pem (scripts/package "
    "new-key makes the pair; scripts/package always sets it).\n")
endif()
