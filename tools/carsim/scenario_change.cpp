#include "scenario_change.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace carsim {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Deeper than any sensible family of scenarios; a loop of names ends here.
constexpr int kMaxDepth = 8;

struct ChangeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Json mergeObjects(Json base, const Json& change) {
  for (auto it = change.begin(); it != change.end(); ++it) {
    auto at = base.find(it.key());
    if (it->is_null()) {
      base.erase(it.key());
    } else if (at != base.end() && at->is_object() && it->is_object()) {
      *at = mergeObjects(*at, *it);
    } else {
      base[it.key()] = *it;
    }
  }
  return base;
}

const std::string& serialOf(const Json& device) {
  if (!device.is_object() || !device.contains("serial") || !device["serial"].is_string()) {
    throw ChangeError("devices: every device of a change needs its \"serial\"");
  }
  return device["serial"].get_ref<const std::string&>();
}

Json mergeDevices(Json base, const Json& change) {
  if (!base.is_array() || !change.is_array()) throw ChangeError("devices: expected an array");
  for (Json device : change) {
    const std::string serial = serialOf(device);
    auto at = base.begin();
    while (at != base.end() && serialOf(*at) != serial) ++at;
    const bool removed = device.contains("removed") && device["removed"] == true;
    device.erase("removed");
    if (removed) {
      if (at == base.end()) throw ChangeError("devices: removes no device " + serial);
      base.erase(at);
    } else if (at != base.end()) {
      *at = mergeObjects(*at, device);
    } else {
      base.push_back(device);
    }
  }
  return base;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ChangeError("cannot read scenario " + path.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Json resolve(Json scenario, const fs::path& folder, int depth) {
  if (!scenario.is_object() || !scenario.contains("extends")) return scenario;
  const Json name = scenario["extends"];
  scenario.erase("extends");
  if (!name.is_string() || name.get<std::string>().empty() ||
      name.get<std::string>().find_first_of("/\\:") != std::string::npos) {
    throw ChangeError("'extends' must name a scenario (no folder, no \".json\")");
  }
  if (depth >= kMaxDepth) throw ChangeError("'extends' nested too deep (a loop?)");
  const std::string file = name.get<std::string>() + ".json";
  fs::path basePath = folder / file;
  if (folder.empty() || !fs::exists(basePath)) basePath = fs::path(CARSIM_SHIPPED_SCENARIOS) / file;
  if (!fs::exists(basePath)) throw ChangeError("'extends': no scenario " + file);
  Json base = resolve(Json::parse(readFile(basePath)), basePath.parent_path(), depth + 1);
  return applyChange(std::move(base), scenario);
}

template <class Read>
std::optional<Json> guarded(Read read, std::string* error) {
  try {
    return read();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace

Json applyChange(Json base, const Json& change) {
  if (!base.is_object() || !change.is_object()) throw ChangeError("scenario: expected an object");
  Json rest = change;
  rest.erase("devices");
  Json merged = mergeObjects(std::move(base), rest);
  if (!change.contains("devices")) return merged;
  if (change["devices"].is_null()) {
    merged.erase("devices");
  } else if (merged.contains("devices")) {
    merged["devices"] = mergeDevices(merged["devices"], change["devices"]);
  } else {
    merged["devices"] = mergeDevices(Json::array(), change["devices"]);
  }
  return merged;
}

std::optional<Json> resolveScenarioFile(const std::string& path, std::string* error) {
  return guarded(
      [&] {
        const fs::path p(path);
        return resolve(Json::parse(readFile(p)), p.has_parent_path() ? p.parent_path() : ".", 0);
      },
      error);
}

std::optional<Json> resolveScenarioText(const std::string& text, std::string* error) {
  return guarded([&] { return resolve(Json::parse(text), fs::path(), 0); }, error);
}

}  // namespace carsim
