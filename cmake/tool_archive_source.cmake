# cmake -DZIP=<zip> -DTEMPLATE=<tool_archive.S.in> -DOUTPUT=<.S> -P tool_archive_source.cmake
# The source that embeds ZIP, with the SHA-256 of the bytes it embeds; the
# file is rewritten only when that changes.
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "No tool archive at \"${ZIP}\"")
endif()
file(SHA256 "${ZIP}" VMX_TOOL_ZIP_SHA256)
set(VMX_TOOL_ZIP "${ZIP}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
