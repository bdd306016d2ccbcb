// The scripted car: what a scenario file describes, read into plain values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace carsim {

struct User {
  int id = 0;
  std::string name;
  std::string flags;
  bool running = true;
  bool operator==(const User&) const = default;
};

struct Package {
  std::string name;
  std::string signature = "f1e2d3c4";
  std::vector<int> users;  // installed for, in scenario order
  bool enabled = true;
  std::optional<std::string> uninstallFailure;
  std::optional<std::string> dump;
  bool signatureLine = true;
  bool operator==(const Package&) const = default;
};

struct StateStep {
  // device, offline, recovery, unauthorized, authorizing, no_permissions,
  // "" (still connecting) or gone
  std::string state;
  long queries = -1;  // how many get-state queries it lasts; -1 for ever
  long lists = -1;    // or how many device lists
  bool operator==(const StateStep&) const = default;
};

struct Device {
  std::string serial;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<StateStep> states;
  bool unauthorizedAsFail = true;
  // get-state for offline, "", authorizing and no_permissions: FAIL with the
  // real server's message, or OKAY with the state text.
  bool stateAsFail = true;
  long appearsAfterLists = 0;
  std::optional<long> goneAfterRequests;
  std::map<std::string, std::string> props;
  std::vector<User> users;
  std::vector<Package> packages;
  std::map<std::string, std::string> shellReplies;
  int transportId = 0;

  // What happened to it while the server ran.
  long stateQueries = 0;
  long requests = 0;
  size_t step = 0;    // the entry of `states` it is in
  long stepUsed = 0;  // queries or lists of that entry used up
  bool operator==(const Device&) const = default;
};

enum class FaultAction { fail, drop, dropMidReply };

struct Fault {
  std::string request;
  bool prefix = false;
  FaultAction action = FaultAction::fail;
  std::string message = "fault injected";
  size_t afterBytes = 0;
  bool reset = true;  // RST rather than an orderly close
  long skip = 0;
  long times = -1;
  bool operator==(const Fault&) const = default;
};

struct Scenario {
  std::string version = "0029";
  int latencyMs = 0;
  size_t shellChunkBytes = 65536;
  int shellChunkDelayMs = 0;
  std::vector<Device> devices;
  std::vector<Fault> faults;

  // Two files describe the same car when they read equal.
  bool operator==(const Scenario&) const = default;
};

// Reads a scenario from JSON text; nullopt with the reason in *error.
std::optional<Scenario> parseScenario(const std::string& json, std::string* error);

// Reads the file named by path ("" gives a car with no devices).
std::optional<Scenario> loadScenario(const std::string& path, std::string* error);

}  // namespace carsim
