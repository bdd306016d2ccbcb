// Scenarios written as a change of another: the merge rules, the lookup of
// the name, the faults refused, and every rewritten scenario read as the full
// file it replaced (kept in full_scenarios/).
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "scenario.h"
#include "scenario_change.h"

namespace carsim {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(ScenarioChange, MergesByTheRules) {
  struct Case {
    const char* what;
    const char* base;
    const char* change;
    const char* merged;
  } cases[] = {
      {"a top-level value replaced, others kept", R"({"version": "0029", "latency_ms": 5})",
       R"({"version": "0031"})", R"({"version": "0031", "latency_ms": 5})"},
      {"objects merged key by key, null removes",
       R"({"devices": [{"serial": "A", "props": {"x": "1", "y": "2"}, "state": "device"}]})",
       R"({"devices": [{"serial": "A", "props": {"y": "3", "z": "4"}, "state": null}]})",
       R"({"devices": [{"serial": "A", "props": {"x": "1", "y": "3", "z": "4"}}]})"},
      {"devices matched by serial, in the base's order; a new one at the end",
       R"({"devices": [{"serial": "A"}, {"serial": "B", "state": "device"}]})",
       R"({"devices": [{"serial": "C"}, {"serial": "B", "state": "offline"}]})",
       R"({"devices": [{"serial": "A"}, {"serial": "B", "state": "offline"}, {"serial": "C"}]})"},
      {"a removed device left out", R"({"devices": [{"serial": "A"}, {"serial": "B"}]})",
       R"({"devices": [{"serial": "A", "removed": true}]})", R"({"devices": [{"serial": "B"}]})"},
      {"other arrays replaced whole",
       R"({"devices": [{"serial": "A", "users": [0, 21473], "packages": [{"name": "p"}, {"name": "q"}]}],
           "faults": [{"request": "host:version", "action": "drop"}]})",
       R"({"devices": [{"serial": "A", "users": [0], "packages": [{"name": "q", "enabled": false}]}],
           "faults": []})",
       R"({"devices": [{"serial": "A", "users": [0], "packages": [{"name": "q", "enabled": false}]}],
           "faults": []})"},
      {"devices added to a base without any", R"({"version": "0029"})",
       R"({"devices": [{"serial": "A"}]})", R"({"version": "0029", "devices": [{"serial": "A"}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(applyChange(Json::parse(c.base), Json::parse(c.change)), Json::parse(c.merged));
  }
}

TEST(ScenarioChange, RefusesWhatItCannotMerge) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"extends": "no_such_car"})", "no scenario no_such_car.json"},
      {R"({"extends": "../scenarios/classic"})", "'extends' must name a scenario"},
      {R"({"extends": 7})", "'extends' must name a scenario"},
      {R"({"extends": "classic", "devices": [{"serial": "LI1x", "removed": true}]})",
       "removes no device LI1x"},
      {R"({"extends": "classic", "devices": [{"state": "offline"}]})", "needs its \"serial\""},
      {R"({"extends": "classic", "devices": {"serial": "LI8155A0001f"}})",
       "devices: expected an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(parseScenario(c.text, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

class ScenarioFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("carsim-change-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / (name + ".json");
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(ScenarioFolder, NameFoundBesideTheFileBeforeTheShippedOnes) {
  write("classic", R"({"version": "0031"})");
  write("middle", R"({"extends": "classic", "latency_ms": 3})");
  std::string error;
  auto s = loadScenario(write("car", R"({"extends": "middle", "latency_ms": 4})"), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->version, "0031");
  EXPECT_EQ(s->latencyMs, 4);
  EXPECT_TRUE(s->devices.empty());

  auto shipped = loadScenario(write("other", R"({"extends": "front_only"})"), &error);
  ASSERT_TRUE(shipped) << error;
  ASSERT_EQ(shipped->devices.size(), 1u);
  EXPECT_EQ(shipped->devices[0].serial, "LI8155A0001f");
}

TEST_F(ScenarioFolder, LoopOfNamesRefused) {
  write("a", R"({"extends": "b"})");
  std::string error;
  EXPECT_FALSE(loadScenario(write("b", R"({"extends": "a"})"), &error));
  EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
}

TEST(ScenarioChange, RewrittenScenariosReadAsTheirFullFiles) {
  struct Case {
    const char* folder;
    const char* name;
  } cases[] = {
      {VMX_SHIPPED_SCENARIOS, "bad_vin"},
      {VMX_SHIPPED_SCENARIOS, "never_authorized"},
      {VMX_SHIPPED_SCENARIOS, "unknown_product"},
      {VMX_SHIPPED_SCENARIOS, "unplugged_before_final"},
      {VMX_SHIPPED_SCENARIOS, "unauthorized_then_allowed"},
      {VMX_SHIPPED_SCENARIOS, "front_only"},
      {VMX_SHIPPED_SCENARIOS, "rear_only"},
      {VMX_RUN_SCENARIOS, "car_seen_late"},
      {VMX_RUN_SCENARIOS, "front_reenumerated"},
      {VMX_RUN_SCENARIOS, "hostile_vin"},
      {VMX_RUN_SCENARIOS, "launcher_refused"},
      {VMX_RUN_SCENARIOS, "listing_flood"},
      {VMX_RUN_SCENARIOS, "listing_refused"},
      {VMX_RUN_SCENARIOS, "no_usb_permission"},
      {VMX_RUN_SCENARIOS, "removal_refused"},
      {VMX_RUN_SCENARIOS, "store_missing"},
      {VMX_RUN_SCENARIOS, "store_unsigned"},
      {VMX_RUN_SCENARIOS, "support_foreign"},
      {VMX_RUN_SCENARIOS, "unauthorized_a_while"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.folder) + "/" + c.name + ".json";
    std::string error;
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(Json::parse(in).contains("extends")) << file << " is full again";
    auto changed = loadScenario(file, &error);
    ASSERT_TRUE(changed) << error;
    auto full = loadScenario(std::string(VMX_FULL_SCENARIOS) + "/" + c.name + ".json", &error);
    ASSERT_TRUE(full) << error;
    EXPECT_TRUE(*changed == *full) << resolveScenarioFile(file, &error)->dump(1);
  }
}

}  // namespace
}  // namespace carsim
