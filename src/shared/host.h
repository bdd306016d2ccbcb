// Host labels, what this build was made for, and what differs between hosts
// in the names of the tools the program carries.
#pragma once

#include <string_view>

namespace vmx {

inline constexpr const char* kHostMacArm = "MacOS ARM";
inline constexpr const char* kHostMacIntel = "MacOS x86";
inline constexpr const char* kHostWindows = "Windows x64";
inline constexpr const char* kHostLinux = "Linux x64";

// The build's operating system and processor, e.g. "linux" and "amd64".
const char* buildOsName();
const char* buildArchName();

// "MacOS ARM" and "MacOS x86".
bool isMacHost(std::string_view hostLabel);

// The adb executable's file name on the host with this label.
const char* adbExecutableName(std::string_view hostLabel);

}  // namespace vmx
