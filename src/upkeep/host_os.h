// The host label of this build and the address of its installer on the
// update server.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "shared/host.h"

namespace vmx {

// The label of an operating system and processor as the build names them
// (buildOsName, buildArchName); empty when the pair has none.
std::string hostLabelFor(std::string_view osName, std::string_view archName);

// The label of the operating system and processor this program was built
// for; empty when the pair has none.
std::string buildHostLabel();

// Sets HostOS: 0, or 1 with gError 8001 for a host without a label.
int getCurrentHostOS();

// "https://<update host>/installer/".
std::string installerFolderURL();

// (address of this host's installer, 0), or ("", 2) with gError 8005.
std::pair<std::string, int> getInstallerURL();

}  // namespace vmx
