// The server's device list and the discovery's choice of the front and rear
// serials from it.
#include "adb/client.h"
#include "adb/wire.h"
#include "support.h"
#include "vehicle/telematics_discovery.h"

namespace {

bool hasSpace(std::string_view s) {
  return s.find_first_of(" \t\n\r\v\f") != std::string_view::npos;
}

size_t nonBlankLines(std::string_view text) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (line.find_first_not_of(" \t\r\v\f") != std::string_view::npos) ++n;
    pos = end + 1;
  }
  return n;
}

// Some entry lists the serial (on USB when that is asked for).
bool listed(const std::vector<adb::DeviceEntry>& list, const std::string& serial, bool onUsb) {
  for (const auto& e : list) {
    if (e.serial != serial) continue;
    auto usb = e.attributes.find("usb");
    if (!onUsb || (usb != e.attributes.end() && !usb->second.empty())) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto list = adb::parseDeviceList(text);
  if (!list.ok()) {
    fuzz::require(!list.error.empty(), "a refused list without a reason", text);
    return 0;
  }
  // One entry per line that holds anything; no field keeps white space but
  // the one state of two words.
  fuzz::require(list.value->size() == nonBlankLines(text), "entries lost or invented", text);
  for (const auto& e : *list.value) {
    fuzz::require(!e.serial.empty() && !e.state.empty(), "an entry without serial or state", text);
    fuzz::require(!hasSpace(e.serial) && (!hasSpace(e.state) || e.state == "no permissions"),
                  "white space in a field", text);
    for (const auto& [name, value] : e.attributes) {
      fuzz::require(!hasSpace(name) && !hasSpace(value), "white space in an attribute", text);
      fuzz::require(text.find(name + ":" + value) != std::string_view::npos,
                    "an attribute not in the text", text);
    }
  }

  // A chosen serial ends in its letter, is listed and, off Windows, is on USB;
  // it travels to the server in framed requests only.
  for (const char* host : {"Linux x64", "Windows x64"}) {
    std::string front, rear;
    vmx::noteListedDevices(*list.value, host, front, rear);
    for (const auto& [sid, letter] : {std::pair{front, 'f'}, std::pair{rear, 'r'}}) {
      if (sid.empty()) continue;
      fuzz::require(sid.back() == letter, "a serial taken for the wrong screen", sid);
      fuzz::require(listed(*list.value, sid, std::string_view(host) != "Windows x64"),
                    "a serial taken that is not listed on USB", sid);
      if (sid.size() > 0xff00) continue;
      const auto framed = adb::wire::frame("host:transport:" + sid);
      fuzz::require(framed.ok() && adb::wire::parseLength(framed.value->substr(0, 4)) ==
                                       framed.value->size() - 4,
                    "a transport request framed wrongly", sid);
    }
  }
  return 0;
}
