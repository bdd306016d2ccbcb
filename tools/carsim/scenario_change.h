// A scenario written as a change of another ("extends"): the change merged
// into its base before the scenario is read.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace carsim {

// The change laid over the base: objects merged key by key, a null value
// removing the key; "devices" matched by "serial" (a device the base lacks
// is added at the end, one given as {"serial": S, "removed": true} is left
// out); every other array, and every other value, replaced whole.
// Throws std::runtime_error naming the fault.
nlohmann::ordered_json applyChange(nlohmann::ordered_json base,
                                   const nlohmann::ordered_json& change);

// The scenario in the file at path with every "extends" resolved: a name
// (without ".json") looked up in the file's own folder first, then among
// the shipped scenarios (CARSIM_SHIPPED_SCENARIOS). nullopt with the reason
// in *error.
std::optional<nlohmann::ordered_json> resolveScenarioFile(const std::string& path,
                                                          std::string* error);

// The same for scenario text that is no file: its names are looked up among
// the shipped scenarios alone.
std::optional<nlohmann::ordered_json> resolveScenarioText(const std::string& text,
                                                          std::string* error);

}  // namespace carsim
