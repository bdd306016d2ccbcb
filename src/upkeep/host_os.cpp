#include "upkeep/host_os.h"

#include "shared/globals.h"
#include "shared/host.h"

#ifndef VMX_UPDATE_HOST
#define VMX_UPDATE_HOST "update.velmorix.invalid"
#endif

namespace vmx {
namespace {

struct HostEntry {
  const char* os;
  const char* arch;
  const char* label;
  const char* installerFile;
};

constexpr HostEntry kHosts[] = {
    {"darwin", "arm64", kHostMacArm, "vmx-uninstaller-mac"},
    {"darwin", "amd64", kHostMacIntel, "vmx-uninstaller-mac-intel"},
    {"windows", "amd64", kHostWindows, "vmx-uninstaller-win.exe"},
    {"linux", "amd64", kHostLinux, "vmx-uninstaller-linux"},
};

}  // namespace

std::string hostLabelFor(std::string_view osName, std::string_view archName) {
  for (const auto& h : kHosts) {
    if (osName == h.os && archName == h.arch) return h.label;
  }
  return {};
}

std::string buildHostLabel() {
  return hostLabelFor(buildOsName(), buildArchName());
}

int getCurrentHostOS() {
  std::string label = buildHostLabel();
  if (label.empty()) {
    gError = 8001;
    return 1;
  }
  HostOS = label;
  return 0;
}

std::string installerFolderURL() {
  return std::string("https://") + VMX_UPDATE_HOST + "/installer/";
}

std::pair<std::string, int> getInstallerURL() {
  for (const auto& h : kHosts) {
    if (HostOS == h.label) return {installerFolderURL() + h.installerFile, 0};
  }
  gError = 8005;
  return {std::string(), 2};
}

}  // namespace vmx
