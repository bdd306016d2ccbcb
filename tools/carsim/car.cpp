#include "car.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace carsim {

namespace {

const char* kUnauthorizedText =
    "device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
    "Try 'adb kill-server' if that seems wrong.\n"
    "Otherwise check for a confirmation dialog on your device.";

// What the real server (Debian's adb 29) says of a USB device the user may
// not open: the state text in listings, the FAIL message of requests.
const char* kNoPermissionsState =
    "no permissions (user in plugdev group; are your udev rules wrong?); "
    "see [http://developer.android.com/tools/device.html]";
const char* kNoPermissionsText =
    "insufficient permissions for device: user in plugdev group; are your udev rules wrong?\n"
    "See [http://developer.android.com/tools/device.html] for more information";

// The state as the server names it in listings and OKAY replies.
std::string stateName(const std::string& st) {
  if (st.empty()) return "connecting";
  if (st == "no_permissions") return kNoPermissionsState;
  return st;
}

// Why the server refuses a request to a device in this state; empty when it
// does not (an online device, or a state it answers as it is).
std::string refusal(const std::string& st) {
  if (st == "unauthorized") return kUnauthorizedText;
  if (st == "offline") return "device offline";
  if (st.empty()) return "device still connecting";
  if (st == "authorizing") return "device still authorizing";
  if (st == "no_permissions") return kNoPermissionsText;
  return {};
}

Reply fail(std::string msg) {
  Reply r;
  r.fail = true;
  r.payload = std::move(msg);
  return r;
}

Reply text(const std::string& t) {
  Reply r;
  r.payload = hex4(t.size()) + t;
  return r;
}

bool startsWith(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Stable seven-digit hex "object ids" for the dump, derived from a name.
std::string objectId(const std::string& name, unsigned salt) {
  uint32_t h = 2166136261u ^ salt;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07x", h & 0xfffffffu);
  return buf;
}

bool installedFor(const Package& p, int user) {
  return std::find(p.users.begin(), p.users.end(), user) != p.users.end();
}

bool parseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

std::string hex4(size_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04zx", n & 0xffff);
  return buf;
}

std::string userListText(const Device& d) {
  std::string out = "Users:\n";
  for (const auto& u : d.users) {
    out += "\tUserInfo{" + std::to_string(u.id) + ":" + u.name + ":" + u.flags + "}";
    if (u.running) out += " running";
    out += "\n";
  }
  return out;
}

std::string packageListText(const Device& d, int user) {
  std::string out;
  for (const auto& p : d.packages) {
    if (installedFor(p, user)) out += "package:" + p.name + "\n";
  }
  return out;
}

std::string packageDumpText(const Device& d, const Package& p) {
  if (p.dump) return *p.dump;
  if (p.users.empty()) return "Unable to find package: " + p.name + "\n";
  const std::string& n = p.name;
  const std::string dir = "/data/app/" + n + "-" + objectId(n, 7) + "XyZ9Q==";
  std::string o;
  o += "Activity Resolver Table:\n  Non-Data Actions:\n      android.intent.action.MAIN:\n";
  o += "        " + objectId(n, 1) + " " + n + "/.MainActivity filter " + objectId(n, 2) + "\n";
  o += "          Action: \"android.intent.action.MAIN\"\n";
  o += "          Category: \"android.intent.category.LAUNCHER\"\n\n";
  o += "Key Set Manager:\n  [" + n + "]\n      Signing KeySets: 57\n\n";
  o += "Packages:\n  Package [" + n + "] (" + objectId(n, 3) + "):\n";
  o += "    userId=10" + std::to_string(100 + (std::hash<std::string>{}(n) % 800)) + "\n";
  o += "    pkg=Package{" + objectId(n, 4) + " " + n + "}\n";
  o += "    codePath=" + dir + "\n    resourcePath=" + dir + "\n";
  o += "    legacyNativeLibraryDir=" + dir + "/lib\n";
  o += "    primaryCpuAbi=arm64-v8a\n    secondaryCpuAbi=null\n";
  o += "    versionCode=1024 minSdk=28 targetSdk=29\n    versionName=2.4.1\n";
  o += "    splits=[base]\n    apkSigningVersion=2\n";
  o += "    applicationInfo=ApplicationInfo{" + objectId(n, 5) + " " + n + "}\n";
  o += "    flags=[ HAS_CODE ALLOW_CLEAR_USER_DATA ALLOW_BACKUP ]\n";
  o += "    dataDir=/data/user/0/" + n + "\n";
  o += "    supportsScreens=[small, medium, large, xlarge, resizeable, anyDensity]\n";
  o += "    timeStamp=2023-06-14 11:32:07\n    firstInstallTime=2023-06-14 11:32:09\n";
  o += "    lastUpdateTime=2023-06-14 11:32:09\n";
  o += "    installerPackageName=com.velmorix.marketry\n";
  if (p.signatureLine) {
    o += "    signatures=PackageSignatures{" + objectId(n, 6) + " version:2, signatures:[" +
         p.signature + "], past signatures:[]}\n";
  }
  o += "    installPermissionsFixed=true\n";
  o += "    pkgFlags=[ HAS_CODE ALLOW_CLEAR_USER_DATA ALLOW_BACKUP ]\n";
  o += "    requested permissions:\n      android.permission.INTERNET\n";
  o += "      android.permission.ACCESS_NETWORK_STATE\n";
  o += "    install permissions:\n      android.permission.INTERNET: granted=true\n";
  o += "      android.permission.ACCESS_NETWORK_STATE: granted=true\n";
  for (const auto& u : d.users) {
    bool inst = installedFor(p, u.id);
    o += "    User " + std::to_string(u.id) + ": ceDataInode=" + std::to_string(409812 + u.id) +
         " installed=" + (inst ? "true" : "false") +
         " hidden=false suspended=false stopped=false notLaunched=false enabled=" +
         (p.enabled ? "0" : "2") + " instant=false virtual=false\n";
    o += "      gids=[3003]\n      runtime permissions:\n";
  }
  o += "\nDexopt state:\n  [" + n + "]\n    path: " + dir + "/base.apk\n";
  o += "      arm64: [status=speed-profile] [reason=install]\n\n";
  o += "Compiler stats:\n  [" + n + "]\n     base.apk - 1234\n";
  return o;
}

namespace {
// How long an entry of the timeline lasts in its own measure; -1 for ever.
long stepLength(const StateStep& s) {
  return s.queries >= 0 ? s.queries : s.lists;
}

// Entries that last nothing are passed over.
void settle(Device& d) {
  while (d.step + 1 < d.states.size() && d.stepUsed >= stepLength(d.states[d.step]) &&
         stepLength(d.states[d.step]) >= 0) {
    ++d.step;
    d.stepUsed = 0;
  }
}
}  // namespace

Car::Car(Scenario scenario) : s_(std::move(scenario)) {
  for (auto& d : s_.devices) settle(d);
}

void Car::advance(Device& d, bool query) {
  const StateStep& s = d.states[d.step];
  if ((query ? s.queries : s.lists) < 0) return;
  ++d.stepUsed;
  settle(d);
}

Device* Car::find(const std::string& serial) {
  for (auto& d : s_.devices) {
    if (d.serial == serial) return &d;
  }
  return nullptr;
}

std::string Car::currentState(const Device& d) const {
  if (listsServed_ < d.appearsAfterLists) return "gone";
  if (d.goneAfterRequests && d.requests >= *d.goneAfterRequests) return "gone";
  return d.states[d.step].state;
}

bool Car::takeChanged() {
  bool c = changed_;
  changed_ = false;
  return c;
}

std::string Car::deviceList(bool longForm) {
  std::string out;
  for (const auto& d : s_.devices) {
    std::string st = currentState(d);
    if (st == "gone") continue;
    char head[128];
    std::snprintf(head, sizeof head, "%-22s ", d.serial.c_str());
    out += std::string(d.serial.size() >= 22 ? d.serial + " " : head);
    out += stateName(st);
    if (longForm) {
      for (const auto& [name, value] : d.attributes) out += " " + name + ":" + value;
      out += " transport_id:" + std::to_string(d.transportId);
    }
    out += "\n";
  }
  ++listsServed_;
  for (auto& d : s_.devices) advance(d, false);
  return out;
}

Reply Car::getState(const std::string& serial) {
  Device* d = find(serial);
  if (!d) return fail("device '" + serial + "' not found");
  std::string st = currentState(*d);
  ++d->stateQueries;
  advance(*d, true);
  if (st != "gone") ++d->requests;
  if (st == "gone") return fail("device '" + serial + "' not found");
  // The real server answers OKAY with the state text only for a device it
  // can talk to (or one in recovery); the others FAIL with the reason.
  if (st == "unauthorized") {
    if (d->unauthorizedAsFail) return fail(kUnauthorizedText);
    return text(st);
  }
  const std::string why = refusal(st);
  if (!why.empty() && d->stateAsFail) return fail(why);
  if (st.empty()) return text("");  // the OKAY form keeps the empty text
  return text(stateName(st));
}

Reply Car::transport(const std::string& serial, bool withId) {
  Device* d = find(serial);
  if (!d) return fail("device '" + serial + "' not found");
  std::string st = currentState(*d);
  if (st != "gone") ++d->requests;
  if (st == "gone") return fail("device '" + serial + "' not found");
  const std::string why = refusal(st);
  if (!why.empty()) return fail(why);
  if (st != "device") return fail("device is in state " + st);
  Reply r;
  r.transport = true;
  r.serial = serial;
  if (withId) {
    uint64_t id = static_cast<uint64_t>(d->transportId);
    for (int i = 0; i < 8; ++i) r.payload += static_cast<char>((id >> (8 * i)) & 0xff);
  }
  return r;
}

Reply Car::transportAny(bool usbOnly, bool withId) {
  const Device* only = nullptr;
  int count = 0;
  for (const auto& d : s_.devices) {
    if (currentState(d) != "device") continue;
    if (usbOnly) {
      auto it = std::find_if(d.attributes.begin(), d.attributes.end(),
                             [](const auto& a) { return a.first == "usb" && !a.second.empty(); });
      if (it == d.attributes.end()) continue;
    }
    only = &d;
    ++count;
  }
  if (count == 0) return fail("no devices/emulators found");
  if (count > 1) return fail("more than one device/emulator");
  return transport(only->serial, withId);
}

Reply Car::host(const std::string& req) {
  if (req == "host:version") return text(s_.version);
  if (req == "host:kill") {
    Reply r;
    r.kill = true;
    return r;
  }
  if (req == "host:devices") return text(deviceList(false));
  if (req == "host:devices-l") return text(deviceList(true));
  if (req == "host:features" || req == "host:host-features") return text("");
  if (req == "host:transport-any") return transportAny(false, false);
  if (req == "host:transport-usb") return transportAny(true, false);
  if (req == "host:tport:any") return transportAny(false, true);
  if (req == "host:tport:usb") return transportAny(true, true);
  if (startsWith(req, "host:transport:")) return transport(req.substr(15), false);
  if (startsWith(req, "host:tport:serial:")) return transport(req.substr(18), true);
  if (startsWith(req, "host-serial:")) {
    std::string rest = req.substr(12);
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      std::string serial = rest.substr(0, colon);
      std::string what = rest.substr(colon + 1);
      if (what == "get-state") return getState(serial);
      if (what == "features") {
        if (!find(serial)) return fail("device '" + serial + "' not found");
        return text("");
      }
    }
  }
  return fail("unknown host service '" + req + "'");
}

Reply Car::onDevice(const std::string& serial, const std::string& req) {
  Device* d = find(serial);
  if (!d) return fail("device '" + serial + "' not found");
  if (startsWith(req, "shell:")) {
    Reply r;
    r.stream = true;
    r.payload = shell(*d, req.substr(6));
    return r;
  }
  // The shell protocol v2 is not spoken; adb's command line then uses shell:.
  return fail("closed");
}

std::string Car::shell(Device& d, const std::string& line) {
  auto raw = d.shellReplies.find(line);
  if (raw != d.shellReplies.end()) return raw->second;
  auto w = words(line);
  if (w.empty()) return "";
  if (w[0] == "echo") {
    std::string out;
    for (size_t i = 1; i < w.size(); ++i) out += (i > 1 ? " " : "") + w[i];
    return out + "\n";
  }
  if (w[0] == "getprop" && w.size() == 2) {
    auto it = d.props.find(w[1]);
    return (it == d.props.end() ? std::string() : it->second) + "\n";
  }
  if (w[0] == "pm" && w.size() == 3 && w[1] == "list" && w[2] == "users") return userListText(d);
  if (w[0] == "pm" && w.size() >= 3 && w[1] == "list" && w[2] == "packages") {
    int user = 0;
    if (w.size() == 5 && w[3] == "--user" && parseInt(w[4], &user)) return packageListText(d, user);
    if (w.size() == 3) return packageListText(d, 0);
    return "Error: unknown option\n";
  }
  if (w[0] == "dumpsys" && w.size() == 3 && w[1] == "package") {
    for (const auto& p : d.packages) {
      if (p.name == w[2]) return packageDumpText(d, p);
    }
    return "Unable to find package: " + w[2] + "\n";
  }
  if (w[0] == "pm" && (w.size() == 5 || w.size() == 3) &&
      (w[1] == "uninstall" || w[1] == "enable")) {
    int user = -1;
    if (w.size() == 5 && (w[2] != "--user" || !parseInt(w[3], &user))) return "Error: bad option\n";
    const std::string& name = w.back();
    auto it = std::find_if(d.packages.begin(), d.packages.end(),
                           [&](const Package& p) { return p.name == name; });
    if (w[1] == "enable") {
      if (it == d.packages.end()) return "Error: Unknown package: " + name + "\n";
      if (!it->enabled) changed_ = true;
      it->enabled = true;
      return "Package " + name + " new state: enabled\n";
    }
    if (it == d.packages.end() || (user >= 0 && !installedFor(*it, user)) ||
        (user < 0 && it->users.empty())) {
      return "Failure [not installed for " + std::to_string(user < 0 ? 0 : user) + "]\n";
    }
    if (it->uninstallFailure) return *it->uninstallFailure + "\n";
    if (user < 0) {
      it->users.clear();
    } else {
      it->users.erase(std::find(it->users.begin(), it->users.end(), user));
    }
    changed_ = true;
    return "Success\n";
  }
  return "/system/bin/sh: " + w[0] + ": inaccessible or not found\n";
}

std::string Car::stateJson(int port) const {
  nlohmann::ordered_json j;
  j["port"] = port;
  j["devices"] = nlohmann::ordered_json::array();
  for (const auto& d : s_.devices) {
    nlohmann::ordered_json dj;
    dj["serial"] = d.serial;
    dj["state_queries"] = d.stateQueries;
    dj["gone"] = currentState(d) == "gone";
    dj["packages"] = nlohmann::ordered_json::array();
    for (const auto& p : d.packages) {
      dj["packages"].push_back({{"name", p.name},
                                {"users", p.users},
                                {"enabled", p.enabled},
                                {"signature", p.signature}});
    }
    j["devices"].push_back(std::move(dj));
  }
  return j.dump(1) + "\n";
}

}  // namespace carsim
