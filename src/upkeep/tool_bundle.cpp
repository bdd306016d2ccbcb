#include "upkeep/tool_bundle.h"

#include "upkeep/host_os.h"

namespace vmx {

std::span<const unsigned char> embeddedToolBundle() {
  return {vmx_tool_bundle, static_cast<size_t>(vmx_tool_bundle_size)};
}

std::span<const unsigned char> toolBundleFor(const std::string& hostLabel) {
  if (hostLabel.empty() || hostLabel != buildHostLabel()) return {};
  return embeddedToolBundle();
}

}  // namespace vmx
