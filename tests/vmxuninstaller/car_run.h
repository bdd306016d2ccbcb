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
#include "stranger_server.h"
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
  // A second copy in a window of its own, the same car: the program's own
  // file, or a copy of it in a folder of its own.
  std::unique_ptr<testing::TmuxSession> startSecondCopy(bool otherFolder);
  // The workspace of the second copy's folder.
  std::string otherWorkspace() const;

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
  // What the other account's server on the own port was asked.
  std::vector<std::string> ownPortStrangerRequests() const;

  // The car as it was when the user was asked: nothing touched yet.
  std::optional<nlohmann::json> initial;

 private:
  std::string command() const;
  // ...or the program at `start`.
  std::string commandFor(const std::string& start) const;
  std::string growSignal() const;
  std::vector<std::string> carEnvironment() const;
  void startUpdateServer();
  void placeProgram();
  void placeStrangers();
  void placeOwnPortStranger();

  const Case& c_;
  vmxtest::TempDir dir_;
  std::map<int, std::unique_ptr<vmxtest::Ipv6Decoy>> strangers_;
  std::unique_ptr<vmxtest::StrangerServer> ownPortStranger_;
  std::unique_ptr<vmxtest::Stick> stick_;
  std::string driveLink_;  // the stick's drive in the Wine prefix
  std::string program_;
  unsigned programMode_ = 0;
  std::string served_;
  std::unique_ptr<vmxtest::UpdateServer> server_;
  std::unique_ptr<testing::TmuxSession> tmux_;
  std::optional<vmxtest::TempDir> otherDir_;
};

}  // namespace vmx::runs
