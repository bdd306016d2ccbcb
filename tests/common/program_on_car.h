// The base of the tests that run the program's own steps against the
// simulated car on the fixed port: the run's records cleared and its waits
// shortened, and the program's ADB client pointed at the car a test starts.
// Such a test is registered NETNS.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/records.h"

namespace vmx {

// The front and rear screens of the classic scenarios.
inline const std::string& kFront = carsim::kFrontSerial;
inline const std::string& kRear = carsim::kRearSerial;

class ProgramOnCar : public ::testing::Test {
 protected:
  static constexpr int kPort = 51038;  // in the test's own network namespace

  void SetUp() override {
    resetRunState();
    resetRecords();
    setTimeDivisor(50);
  }
  void TearDown() override {
    adbClient.reset();
    car_.reset();
    setTimeDivisor(1);
  }

  void startCar(const nlohmann::json& scenario) {
    car_.emplace(carsim::CarFixture::fromJson(kPort, scenario.dump()));
    std::string error;
    ASSERT_TRUE(car_->start(&error)) << error;
    adbClient = adb::Client::make(carsim::executablePath(), kPort, &error);
    ASSERT_TRUE(adbClient) << error;
  }

  std::optional<carsim::CarFixture> car_;
};

}  // namespace vmx
