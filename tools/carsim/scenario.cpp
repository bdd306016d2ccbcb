#include "scenario.h"

#include "scenario_change.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace carsim {

namespace {

using Json = nlohmann::ordered_json;

struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void onlyKeys(const Json& obj, const std::set<std::string>& allowed, const std::string& where) {
  if (!obj.is_object()) throw ScenarioError(where + ": expected an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (!allowed.count(it.key())) throw ScenarioError(where + ": unknown key '" + it.key() + "'");
  }
}

template <class T>
T get(const Json& obj, const char* key, T fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  return it->get<T>();
}

// Limits of the numbers a scenario may ask for: far above what any test
// needs, low enough that a typo cannot make the server build for hours or
// run out of memory before it listens.
constexpr long kMaxFillerDevices = 10000;
constexpr long kMaxSystemPackages = 100000;
constexpr long kMaxReplyBytes = long{512} << 20;
constexpr long kMaxDelayMs = 600000;
constexpr long kMaxChunkBytes = long{64} << 20;

// A whole number in [lo, hi] under `key`, or the fallback when it is absent;
// anything else is refused with the key's name.
long number(const Json& obj, const char* key, long fallback, long lo, long hi) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  const std::string range = " (" + std::to_string(lo) + ".." + std::to_string(hi) + ")";
  if (it->is_number_unsigned()) {
    const auto v = it->get<unsigned long long>();
    if (v > static_cast<unsigned long long>(hi) || static_cast<long long>(v) < lo) {
      throw ScenarioError("'" + std::string(key) + "' out of range" + range + ": " + it->dump());
    }
    return static_cast<long>(v);
  }
  if (it->is_number_integer()) {
    const auto v = it->get<long long>();
    if (v < lo || v > hi) {
      throw ScenarioError("'" + std::string(key) + "' out of range" + range + ": " + it->dump());
    }
    return static_cast<long>(v);
  }
  if (it->is_number_float()) {
    // Compared as a double before any conversion, which past the range of
    // long would be undefined.
    const double v = it->get<double>();
    if (v >= static_cast<double>(lo) && v < 0x1p63 && v <= static_cast<double>(hi) &&
        v == std::floor(v)) {
      return static_cast<long>(v);
    }
    throw ScenarioError("'" + std::string(key) + "' out of range" + range + ": " + it->dump());
  }
  throw ScenarioError("'" + std::string(key) + "' must be a number");
}

std::string defaultUserName(int id) {
  switch (id) {
    case 0:
      return "Driver";
    case 21473:
      return "Passenger";
    case 6174:
      return "Rear";
    default:
      return "User" + std::to_string(id);
  }
}

User readUser(const Json& j) {
  User u;
  if (j.is_number_integer()) {
    u.id = j.get<int>();
  } else {
    onlyKeys(j, {"id", "name", "flags", "running"}, "user");
    u.id = j.at("id").get<int>();
    u.name = get<std::string>(j, "name", "");
    u.flags = get<std::string>(j, "flags", "");
    u.running = get<bool>(j, "running", true);
  }
  if (u.name.empty()) u.name = defaultUserName(u.id);
  if (u.flags.empty()) u.flags = u.id == 0 ? "c13" : "410";
  return u;
}

std::vector<int> readUserIds(const Json& j, const std::vector<int>& fallback) {
  if (j.is_null()) return fallback;
  return j.get<std::vector<int>>();
}

Package readPackage(const Json& j, const std::vector<int>& allUsers) {
  onlyKeys(j,
           {"name", "signature", "users", "enabled", "uninstall_failure", "dump", "signature_line"},
           "package");
  Package p;
  p.name = j.at("name").get<std::string>();
  p.signature = get<std::string>(j, "signature", p.signature);
  p.users = readUserIds(j.value("users", Json()), allUsers);
  p.enabled = get<bool>(j, "enabled", true);
  if (j.contains("uninstall_failure") && !j["uninstall_failure"].is_null()) {
    p.uninstallFailure = j["uninstall_failure"].get<std::string>();
  }
  if (j.contains("dump") && !j["dump"].is_null()) p.dump = j["dump"].get<std::string>();
  p.signatureLine = get<bool>(j, "signature_line", true);
  return p;
}

void addSystemPackages(const Json& j, Device* d, const std::vector<int>& allUsers) {
  long count = 0;
  std::string signature = "5c6d7e8f";
  std::string prefix = "com.lixiang.sys";
  std::vector<int> users = allUsers;
  if (j.is_number_integer()) {
    count = number(Json{{"system_packages", j}}, "system_packages", 0, 0, kMaxSystemPackages);
  } else {
    onlyKeys(j, {"count", "signature", "prefix", "users"}, "system_packages");
    if (!j.contains("count")) throw ScenarioError("system_packages: needs count");
    count = number(j, "count", 0, 0, kMaxSystemPackages);
    signature = get<std::string>(j, "signature", signature);
    prefix = get<std::string>(j, "prefix", prefix);
    users = readUserIds(j.value("users", Json()), allUsers);
  }
  for (long i = 0; i < count; ++i) {
    Package p;
    char num[32];
    std::snprintf(num, sizeof num, "%03ld", i);
    p.name = prefix + ".app" + num;
    p.signature = signature;
    p.users = users;
    d->packages.push_back(std::move(p));
  }
}

std::string readReply(const Json& j) {
  if (j.is_string()) return j.get<std::string>();
  onlyKeys(j, {"text", "repeat"}, "shell reply");
  std::string text = j.at("text").get<std::string>();
  const long most = text.empty() ? kMaxReplyBytes : kMaxReplyBytes / static_cast<long>(text.size());
  long repeat = number(j, "repeat", 1, 0, most);
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(repeat));
  for (long i = 0; i < repeat; ++i) out += text;
  return out;
}

const std::set<std::string> kStates = {"device",      "offline",        "recovery", "unauthorized",
                                       "authorizing", "no_permissions", "",         "gone"};

std::string checkedState(const std::string& s) {
  if (!kStates.count(s)) throw ScenarioError("unknown state '" + s + "'");
  return s;
}

Device readDevice(const Json& j) {
  onlyKeys(j,
           {"serial", "attributes", "state", "states", "unauthorized_reply", "state_reply",
            "appears_after_lists", "gone_after_requests", "props", "users", "packages",
            "system_packages", "shell_replies"},
           "device");
  Device d;
  d.serial = j.at("serial").get<std::string>();
  if (j.contains("attributes")) {
    const Json& a = j["attributes"];
    if (!a.is_object()) throw ScenarioError("attributes: expected an object");
    for (auto it = a.begin(); it != a.end(); ++it) {
      d.attributes.emplace_back(it.key(), it.value().get<std::string>());
    }
  } else {
    d.attributes = {{"usb", "1-1"}, {"product", "lixiang"}, {"model", "HU"}, {"device", "hu"}};
  }
  if (j.contains("states")) {
    for (const Json& s : j["states"]) {
      onlyKeys(s, {"state", "queries", "lists"}, "states entry");
      if (s.contains("queries") && s.contains("lists")) {
        throw ScenarioError(d.serial + ": a states entry lasts queries or lists, not both");
      }
      d.states.push_back({checkedState(s.at("state").get<std::string>()),
                          number(s, "queries", -1, 0, LONG_MAX),
                          number(s, "lists", -1, 0, LONG_MAX)});
    }
    if (d.states.empty()) throw ScenarioError(d.serial + ": empty states");
  } else {
    d.states.push_back({checkedState(get<std::string>(j, "state", "device")), -1});
  }
  std::string unauth = get<std::string>(j, "unauthorized_reply", "fail");
  if (unauth != "fail" && unauth != "state") {
    throw ScenarioError("unauthorized_reply must be \"fail\" or \"state\"");
  }
  d.unauthorizedAsFail = unauth == "fail";
  std::string reply = get<std::string>(j, "state_reply", "fail");
  if (reply != "fail" && reply != "state") {
    throw ScenarioError("state_reply must be \"fail\" or \"state\"");
  }
  d.stateAsFail = reply == "fail";
  d.appearsAfterLists = number(j, "appears_after_lists", 0, 0, LONG_MAX);
  if (j.contains("gone_after_requests") && !j["gone_after_requests"].is_null()) {
    d.goneAfterRequests = number(j, "gone_after_requests", 0, 0, LONG_MAX);
  }
  d.props = get<std::map<std::string, std::string>>(j, "props", {});
  if (j.contains("users")) {
    for (const Json& u : j["users"]) d.users.push_back(readUser(u));
  } else {
    d.users.push_back(readUser(Json(0)));
  }
  std::vector<int> allUsers;
  for (const auto& u : d.users) allUsers.push_back(u.id);
  if (j.contains("packages")) {
    for (const Json& p : j["packages"]) d.packages.push_back(readPackage(p, allUsers));
  }
  if (j.contains("system_packages")) addSystemPackages(j["system_packages"], &d, allUsers);
  if (j.contains("shell_replies")) {
    const Json& r = j["shell_replies"];
    for (auto it = r.begin(); it != r.end(); ++it) d.shellReplies[it.key()] = readReply(it.value());
  }
  return d;
}

Fault readFault(const Json& j) {
  onlyKeys(
      j, {"request", "request_prefix", "action", "message", "after_bytes", "mode", "skip", "times"},
      "fault");
  Fault f;
  if (j.contains("request")) {
    f.request = j["request"].get<std::string>();
  } else if (j.contains("request_prefix")) {
    f.request = j["request_prefix"].get<std::string>();
    f.prefix = true;
  } else {
    throw ScenarioError("fault: needs request or request_prefix");
  }
  std::string action = j.at("action").get<std::string>();
  if (action == "fail") {
    f.action = FaultAction::fail;
  } else if (action == "drop") {
    f.action = FaultAction::drop;
  } else if (action == "drop_mid_reply") {
    f.action = FaultAction::dropMidReply;
  } else {
    throw ScenarioError("fault: unknown action '" + action + "'");
  }
  f.message = get<std::string>(j, "message", f.message);
  f.afterBytes = static_cast<size_t>(number(j, "after_bytes", 0, 0, LONG_MAX));
  std::string mode = get<std::string>(j, "mode", "reset");
  if (mode != "reset" && mode != "close") throw ScenarioError("fault: mode must be reset or close");
  f.reset = mode == "reset";
  f.skip = number(j, "skip", 0, 0, LONG_MAX);
  f.times = number(j, "times", -1, -1, LONG_MAX);
  return f;
}

// A scenario whose "extends" are resolved already.
std::optional<Scenario> readScenario(const Json& j, std::string* error) {
  try {
    onlyKeys(j,
             {"version", "latency_ms", "shell_chunk_bytes", "shell_chunk_delay_ms",
              "filler_devices", "devices", "faults", "comment"},
             "scenario");
    Scenario s;
    s.version = get<std::string>(j, "version", s.version);
    s.latencyMs = static_cast<int>(number(j, "latency_ms", 0, 0, kMaxDelayMs));
    s.shellChunkBytes = static_cast<size_t>(
        number(j, "shell_chunk_bytes", static_cast<long>(s.shellChunkBytes), 1, kMaxChunkBytes));
    s.shellChunkDelayMs = static_cast<int>(number(j, "shell_chunk_delay_ms", 0, 0, kMaxDelayMs));
    if (j.contains("devices")) {
      for (const Json& d : j["devices"]) s.devices.push_back(readDevice(d));
    }
    long fillers = number(j, "filler_devices", 0, 0, kMaxFillerDevices);
    for (long i = 0; i < fillers; ++i) {
      Device d;
      char serial[32];
      std::snprintf(serial, sizeof serial, "FILLER%04ldx", i);
      d.serial = serial;
      d.attributes = {{"usb", "3-1." + std::to_string(i + 1)},
                      {"product", "filler_product_with_a_rather_long_name_" + std::to_string(i)},
                      {"model", "Filler_Model_With_A_Long_Name_" + std::to_string(i)},
                      {"device", "filler_device_codename_" + std::to_string(i)}};
      d.states.push_back({"device", -1});
      d.users.push_back(readUser(Json(0)));
      s.devices.push_back(std::move(d));
    }
    if (j.contains("faults")) {
      for (const Json& f : j["faults"]) s.faults.push_back(readFault(f));
    }
    int id = 1;
    for (auto& d : s.devices) d.transportId = id++;
    return s;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<Scenario> parseScenario(const std::string& text, std::string* error) {
  auto j = resolveScenarioText(text, error);
  return j ? readScenario(*j, error) : std::nullopt;
}

std::optional<Scenario> loadScenario(const std::string& path, std::string* error) {
  if (path.empty()) return Scenario{};
  auto j = resolveScenarioFile(path, error);
  auto s = j ? readScenario(*j, error) : std::nullopt;
  // A file that cannot be read names itself already.
  if (!s && error && error->rfind("cannot read scenario ", 0) != 0) *error = path + ": " + *error;
  return s;
}

}  // namespace carsim
