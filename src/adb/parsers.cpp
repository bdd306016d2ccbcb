// Pure readers of the ADB server's reply texts.
#include <cstdint>

#include "adb/client.h"
#include "adb/hex_digit.h"
#include "shared/text.h"

namespace adb {

Result<int> parseVersion(std::string_view text) {
  // A signed hexadecimal number that fits 32 bits: optional sign, digits only.
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return Result<int>::failure("version '" + std::string(text) + "' is no number");
  int64_t v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return Result<int>::failure("version '" + std::string(text) + "' is no hex number");
    v = v * 16 + d;
    if (v > int64_t{INT32_MAX} + 1) {
      return Result<int>::failure("version '" + std::string(text) + "' out of range");
    }
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) {
    return Result<int>::failure("version '" + std::string(text) + "' out of range");
  }
  return Result<int>::success(static_cast<int>(v));
}

Result<std::vector<DeviceEntry>> parseDeviceList(std::string_view text) {
  std::vector<DeviceEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::vector<std::string> f = vmx::splitFields(line);
    if (f.empty()) continue;  // blank lines carry no device
    // An offline device may be listed as just "SERIAL offline transport_id:N";
    // failing the whole list for it would hide the car behind it for good.
    if (f.size() < 2) {
      return Result<std::vector<DeviceEntry>>::failure("device line without a state: '" +
                                                       std::string(line) + "'");
    }
    DeviceEntry e;
    e.serial = f[0];
    e.state = f[1];
    size_t first = 2;
    // "no permissions (...); see [URL]": a state of several words, whose
    // address must not pass for an attribute.
    if (f[1] == "no" && f.size() > 2 && f[2] == "permissions") {
      e.state = "no permissions";
      first = 3;
      for (size_t i = 3; i < f.size(); ++i) {
        if (f[i].back() == ']') {
          first = i + 1;
          break;
        }
      }
    }
    for (size_t i = first; i < f.size(); ++i) {
      size_t colon = f[i].find(':');
      if (colon == std::string::npos) continue;  // not name:value, not an attribute
      e.attributes[f[i].substr(0, colon)] = f[i].substr(colon + 1);
    }
    out.push_back(std::move(e));
  }
  return Result<std::vector<DeviceEntry>>::success(std::move(out));
}

Result<DeviceState> parseState(std::string_view text) {
  if (text == "device") return Result<DeviceState>::success(DeviceState::online);
  if (text == "offline") return Result<DeviceState>::success(DeviceState::offline);
  if (text == "recovery") return Result<DeviceState>::success(DeviceState::recovery);
  if (text == "unauthorized") return Result<DeviceState>::success(DeviceState::unauthorized);
  if (text.empty()) return Result<DeviceState>::success(DeviceState::disconnected);
  if (text == "connecting") return Result<DeviceState>::success(DeviceState::connecting);
  if (text == "authorizing") return Result<DeviceState>::success(DeviceState::authorizing);
  // "no permissions (user in plugdev group; ...); see [...]"
  if (vmx::startsWith(text, "no permissions")) {
    return Result<DeviceState>::success(DeviceState::noPermissions);
  }
  return Result<DeviceState>::failure("unknown device state '" + std::string(text) + "'");
}

std::optional<DeviceState> stateOfRefusal(std::string_view message) {
  if (message == "device offline") return DeviceState::offline;
  // The server no longer holds the device (unplugged, or its USB being
  // enumerated again): "device 'SERIAL' not found", from older servers
  // "device not found". Like an empty state text, it may come back.
  constexpr std::string_view notFound = "' not found";
  if (message == "device not found" ||
      (vmx::startsWith(message, "device '") && message.size() > 8 + notFound.size() &&
       message.substr(message.size() - notFound.size()) == notFound)) {
    return DeviceState::disconnected;
  }
  if (message == "device still connecting") return DeviceState::connecting;
  if (message == "device still authorizing") return DeviceState::authorizing;
  if (vmx::startsWith(message, "insufficient permissions for device")) {
    return DeviceState::noPermissions;
  }
  // "device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is ..."
  if (message.find("unauthorized") != std::string_view::npos) return DeviceState::unauthorized;
  return std::nullopt;
}

}  // namespace adb
