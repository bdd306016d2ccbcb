// A simulated car for tests: prepares carsim's files in a private folder,
// starts its server on a port (or lets the program under test start it, as
// it starts adb), reads back the request log and the car's state, and stops
// every carsim server it knows of when it goes out of scope.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace carsim {

// The carsim executable (use it as the adb executable of the program).
std::string executablePath();
// A shipped scenario by name: scenarioPath("classic") -> .../scenarios/classic.json.
std::string scenarioPath(const std::string& name);
// The same scenario read (its "extends" resolved), for a test to change
// before it starts the car.
nlohmann::json scenarioJson(const std::string& name);

// The front and rear screens of the classic scenarios (restyle units differ).
inline const std::string kFrontSerial = "LI8155A0001f";
inline const std::string kRearSerial = "LI8155A0001r";

class CarFixture {
 public:
  // scenarioFile: a scenario JSON file, e.g. scenarioPath("classic").
  CarFixture(int port, std::string scenarioFile);
  // The same with the scenario given as JSON text.
  static CarFixture fromJson(int port, const std::string& json);
  ~CarFixture();
  CarFixture(CarFixture&& other) noexcept;
  CarFixture(const CarFixture&) = delete;
  CarFixture& operator=(const CarFixture&) = delete;
  CarFixture& operator=(CarFixture&&) = delete;

  // Its servers listen on 127.0.0.1 alone, as Debian's adb server does
  // (by default on ::1 too, where there is one). Before exportEnv or start.
  void listenOnIpv4Only() { ipv4Only_ = true; }

  // Puts CARSIM_SCENARIO, CARSIM_LOG, CARSIM_STATE, CARSIM_PIDFILE,
  // CARSIM_CONNECTIONS and CARSIM_LISTEN into this process's environment, so
  // a carsim that the program under test starts (with its own environment)
  // plays this car.
  void exportEnv() const;
  // Runs `carsim -L tcp:localhost:PORT start-server` with that environment.
  bool start(std::string* error = nullptr);
  // Sends host:kill to every carsim server of this fixture, waits for each
  // to write its state and end, and SIGKILLs one that does not end in time.
  void stop();

  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // Requests received by the server on port (0: this fixture's port).
  std::vector<std::string> logLines(int port = 0) const;
  // The connections taken by the server on port (0: this fixture's port),
  // each as the address it came to: "127.0.0.1" or "::1".
  std::vector<std::string> connections(int port = 0) const;
  // Lines of logLines that start with prefix, e.g. "shell:pm uninstall".
  std::vector<std::string> logLinesStartingWith(const std::string& prefix, int port = 0) const;
  // The car's last written state (null when none was written).
  nlohmann::json state(int port = 0) const;
  // Users a package is still installed for on a device, from state().
  std::vector<int> installedUsers(const std::string& serial, const std::string& package) const;

 private:
  std::string path(const char* kind, int port) const;

  std::vector<std::string> lines(const char* kind, int port) const;

  int port_;
  std::string dir_;
  std::string scenario_;
  bool ipv4Only_ = false;
};

}  // namespace carsim
