// The stage of one whole run: the program copied to the folder or stick of
// the case, the simulated car it will find, the update server with what the
// case publishes, strangers on [::1] where the case has them, and the tmux
// window it runs in. Everything it starts ends with it.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ipv6_decoy.h"
#include "run_case.h"
#include "stick.h"
#include "support.h"
#include "tmux_session.h"
#include "update_server.h"

namespace vmx::runs {

// The file of a scenario: the tests' own, else the shipped one.
std::string scenarioPath(const std::string& name);

class CarRun {
 public:
  // Skips the test where the case's stick or [::1] is not to be had here.
  explicit CarRun(const Case& c);
  ~CarRun();
  CarRun(const CarRun&) = delete;
  CarRun& operator=(const CarRun&) = delete;

  // The program as built, before the run copied it.
  static std::string builtProgram();

  void start();
  // Under Wine, whose console never sees its terminal grow: the console of
  // a small window's case grows to 160x48 as a real one does when dragged
  // (console_grow.exe), once the terminal has.
  void growConsole() const;
  // The program started once more, in a window of its own, the same car.
  std::unique_ptr<testing::TmuxSession> startAgain() const;

  testing::TmuxSession& t() { return *tmux_; }
  const std::string& program() const { return program_; }
  unsigned programMode() const { return programMode_; }
  std::string workspace() const;
  std::string carFile(const char* ext) const;
  // The build the update server serves.
  const std::string& served() const { return served_; }
  // Where the stand-in for systemd-inhibit notes this run's request.
  std::string awakeLog() const;
  // Connections the strangers on [::1] were offered, by port.
  std::map<int, int> strangerConnections() const;

  // The car as it was when the user was asked: nothing touched yet.
  std::optional<nlohmann::json> initial;

 private:
  std::string command() const;
  std::string growSignal() const;
  std::vector<std::string> carEnvironment() const;
  void startUpdateServer();
  void placeProgram();
  void placeStrangers();

  const Case& c_;
  vmxtest::TempDir dir_;
  std::map<int, std::unique_ptr<vmxtest::Ipv6Decoy>> strangers_;
  std::unique_ptr<vmxtest::Stick> stick_;
  std::string driveLink_;  // the stick's drive in the Wine prefix
  std::string program_;
  unsigned programMode_ = 0;
  std::string served_;
  std::unique_ptr<vmxtest::UpdateServer> server_;
  std::unique_ptr<testing::TmuxSession> tmux_;
};

}  // namespace vmx::runs
