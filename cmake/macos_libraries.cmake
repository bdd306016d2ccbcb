# macOS's own libcurl and zlib for a build from Debian. Nothing of the build
# machine is linked: each library is its stub in cmake/macos (its install
# name under /usr/lib and the functions the program calls), and
# find_package(CURL) and find_package(ZLIB) give these targets. zlib.h comes
# with the compiler's macOS headers; curl's public headers, which are the
# same on every system, are copied from Debian's libcurl4-openssl-dev into a
# folder that holds nothing else.
include_guard(GLOBAL)

set(vmx_curl_headers /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/curl)
if(NOT EXISTS ${vmx_curl_headers}/curl.h)
  set(vmx_curl_headers /usr/include/x86_64-linux-gnu/curl)
endif()
if(NOT EXISTS ${vmx_curl_headers}/curl.h)
  message(FATAL_ERROR "curl's headers are missing (${vmx_curl_headers}): install libcurl4-openssl-dev")
endif()
set(vmx_macos_include ${CMAKE_BINARY_DIR}/macos-include)
file(GLOB vmx_curl_header_files ${vmx_curl_headers}/*.h)
file(REMOVE_RECURSE ${vmx_macos_include})
file(COPY ${vmx_curl_header_files} DESTINATION ${vmx_macos_include}/curl)

set(vmx_macos_stubs ${CMAKE_CURRENT_LIST_DIR}/macos)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/curl-config.cmake "
if(NOT TARGET CURL::libcurl)
  add_library(CURL::libcurl INTERFACE IMPORTED)
  set_target_properties(CURL::libcurl PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${vmx_macos_include}
    INTERFACE_LINK_LIBRARIES ${vmx_macos_stubs}/libcurl.tbd)
endif()
set(CURL_FOUND TRUE)
")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/zlib-config.cmake "
if(NOT TARGET ZLIB::ZLIB)
  add_library(ZLIB::ZLIB INTERFACE IMPORTED)
  set_target_properties(ZLIB::ZLIB PROPERTIES INTERFACE_LINK_LIBRARIES ${vmx_macos_stubs}/libz.tbd)
endif()
set(ZLIB_FOUND TRUE)
")

# The Security framework and Core Foundation, which check the signature of
# an update, through their stubs too (install names under
# /System/Library/Frameworks); linked where used (src/upkeep).
set(VMX_MACOS_SECURITY_LIBS ${vmx_macos_stubs}/Security.tbd ${vmx_macos_stubs}/CoreFoundation.tbd)
