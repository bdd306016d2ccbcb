// The ADB tools built into the program: one zip archive for the host the
// program was built for, linked in from a tool archive library (see
// cmake/tool_archive.cmake). The program links the default library; a test
// build may link another archive under the same names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

extern "C" {
extern const unsigned char vmx_tool_bundle[];
extern const uint64_t vmx_tool_bundle_size;
}

namespace vmx {

// The embedded archive's bytes.
std::span<const unsigned char> embeddedToolBundle();

// The archive for a host label. Each build carries the archive of the host
// it was built for alone, so every other label gets an empty span.
std::span<const unsigned char> toolBundleFor(const std::string& hostLabel);

}  // namespace vmx
