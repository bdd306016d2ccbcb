#include "carsim_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fixture_platform.h"
#include "os/process.h"
#include "os/socket.h"
#include "scenario_change.h"

namespace carsim {

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// carsim listens on the IPv4 loopback in any case; what listens on ::1 may
// be another's.
void sendKill(int port) {
  std::string err;
  auto s = os::connectTcp("127.0.0.1", port, &err);
  if (s) os::sendAll(*s, "0009host:kill", &err);
}

}  // namespace

std::string executablePath() {
  return CARSIM_EXECUTABLE;
}

std::string scenarioPath(const std::string& name) {
  return std::string(CARSIM_SCENARIO_DIR) + "/" + name + ".json";
}

nlohmann::json scenarioJson(const std::string& name) {
  std::string error;
  auto j = resolveScenarioFile(scenarioPath(name), &error);
  if (!j) throw std::runtime_error(error);
  return nlohmann::json::parse(j->dump());
}

CarFixture::CarFixture(int port, std::string scenarioFile)
    : port_(port), dir_(fixture_sys::makeTempDir()), scenario_(std::move(scenarioFile)) {}

CarFixture CarFixture::fromJson(int port, const std::string& json) {
  CarFixture f(port, "");
  f.scenario_ = f.dir_ + "/scenario.json";
  std::ofstream(f.scenario_, std::ios::binary) << json;
  return f;
}

CarFixture::CarFixture(CarFixture&& o) noexcept
    : port_(o.port_),
      dir_(std::move(o.dir_)),
      scenario_(std::move(o.scenario_)),
      ipv4Only_(o.ipv4Only_) {
  o.dir_.clear();
}

CarFixture::~CarFixture() {
  if (dir_.empty()) return;
  stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string CarFixture::path(const char* kind, int port) const {
  std::string p = dir_ + "/" + kind;
  if (port > 0) {
    p += "-" + std::to_string(port);
  } else {
    p += "-{port}";
  }
  return p;
}

void CarFixture::exportEnv() const {
  fixture_sys::setEnv("CARSIM_SCENARIO", scenario_);
  fixture_sys::setEnv("CARSIM_LOG", path("log", 0));
  fixture_sys::setEnv("CARSIM_STATE", path("state", 0));
  fixture_sys::setEnv("CARSIM_PIDFILE", path("pid", 0));
  fixture_sys::setEnv("CARSIM_CONNECTIONS", path("connections", 0));
  fixture_sys::setEnv("CARSIM_LISTEN", ipv4Only_ ? "ipv4" : "both");
}

bool CarFixture::start(std::string* error) {
  exportEnv();
  auto run = os::runAndCollect(
      executablePath(), {"-L", "tcp:localhost:" + std::to_string(port_), "start-server"}, "");
  if (run.exited && run.exitStatus == 0) return true;
  if (error) *error = run.error + " " + run.output;
  return false;
}

void CarFixture::stop() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("pid-", 0) != 0) continue;
    int port = std::atoi(name.c_str() + 4);
    long pid = std::atol(readFile(entry.path().string()).c_str());
    sendKill(port);
    // The server removes its pid file once its state is written.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fs::exists(entry.path()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fs::exists(entry.path())) {
      fixture_sys::killProcess(pid);
      fs::remove(entry.path(), ec);
    }
  }
}

std::vector<std::string> CarFixture::lines(const char* kind, int port) const {
  std::vector<std::string> out;
  std::istringstream in(readFile(path(kind, port > 0 ? port : port_)));
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::vector<std::string> CarFixture::logLines(int port) const {
  return lines("log", port);
}

std::vector<std::string> CarFixture::connections(int port) const {
  return lines("connections", port);
}

std::vector<std::string> CarFixture::logLinesStartingWith(const std::string& prefix,
                                                          int port) const {
  std::vector<std::string> out;
  for (auto& l : logLines(port)) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

nlohmann::json CarFixture::state(int port) const {
  std::string text = readFile(path("state", port > 0 ? port : port_));
  if (text.empty()) return nullptr;
  return nlohmann::json::parse(text, nullptr, false);
}

std::vector<int> CarFixture::installedUsers(const std::string& serial,
                                            const std::string& package) const {
  nlohmann::json s = state();
  if (!s.is_object()) return {};
  for (const auto& d : s["devices"]) {
    if (d["serial"] != serial) continue;
    for (const auto& p : d["packages"]) {
      if (p["name"] == package) return p["users"].get<std::vector<int>>();
    }
  }
  return {};
}

}  // namespace carsim
