// ADBStart with the simulated car standing in for the adb executable: a
// workspace holds a small "adb" script that notes its arguments and runs carsim.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "os/socket.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "stranger_server.h"
#include "vehicle/adb_server_start.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;

// Runs ADBStart against scripted servers and checks its result, the global error code and client,
// and the traffic it caused. Each test describes a car, writes the adb script into the workspace
// and then calls ADBStart. The evidence comes from two places: the script's invocations file shows
// which servers were started, and the car's log for each port shows what those servers were asked.
// The two strings here are the argument lines as the script notes them.
const std::string kStart5037 = "-L tcp:localhost:5037 start-server";
const std::string kStart51038 = "-L tcp:localhost:51038 start-server";

// A file that does not exist gives an empty list, the same as a script that was never run.
std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& l) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), l));
}

// Some tests call SetUp and TearDown themselves for each case, on top of the framework's own
// calls, so both have to stand being repeated.
class ADBStartOnCar : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRunState();
    setTimeDivisor(50);
    // The process id keeps test processes that run at the same time out of each other's folder.
    workspace_ = fs::temp_directory_path() / ("vmx-ws-" + std::to_string(::getpid()));
    fs::remove_all(workspace_);
    fs::create_directories(workspace_);
    // The closing slash matters, because writeAdb appends the file name directly.
    tmpDirPath = workspace_.string() + "/";
    HostOS = "MacOS ARM";
  }
  void TearDown() override {
    adbClient.reset();
    car_.reset();  // stops every server the script started
    fs::remove_all(workspace_);
    setTimeDivisor(1);
  }

  // The car every started server plays (its files are per port).
  void useCar(const nlohmann::json& scenario) {
    car_.emplace(carsim::CarFixture::fromJson(51038, scenario.dump()));
    car_->exportEnv();
  }

  // The script notes its arguments before exec replaces the shell with carsim, so a start is
  // recorded even if carsim then fails. The mode is set with chmod, so the umask has no say in it.
  void writeAdb(const std::string& name, mode_t mode = 0755) {
    const std::string path = tmpDirPath + name;
    std::ofstream(path) << "#!/bin/sh\necho \"$*\" >> '" << invocationsPath() << "'\nexec '"
                        << carsim::executablePath() << "' \"$@\"\n";
    ::chmod(path.c_str(), mode);
  }

  std::string invocationsPath() const { return (workspace_ / "invocations").string(); }
  std::vector<std::string> invocations() const { return linesOf(invocationsPath()); }

  fs::path workspace_;
  std::optional<carsim::CarFixture> car_;
};

TEST_F(ADBStartOnCar, NoServerAnywhere) {
  useCar(nlohmann::json::object());
  writeAdb("adb");
  setTimeDivisor(1);  // real waits: the usual start must not wait at all
  const auto t0 = std::chrono::steady_clock::now();

  const ADBStartResult r = ADBStart();

  // A recovery attempt would add 4 s of waiting; loaded CI needs the margin.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_EQ(r.serverVersion, 41);
  EXPECT_EQ(r.failure, 0);
  EXPECT_EQ(gError, 0);
  ASSERT_TRUE(adbClient);
  EXPECT_EQ(adbClient->port(), 51038);
  // With nothing listening on 5037, a server is first started there just to receive the kill
  // below, and only then the one on 51038.
  EXPECT_EQ(invocations(), (std::vector<std::string>{kStart5037, kStart51038}));
  EXPECT_EQ(car_->logLines(5037), std::vector<std::string>{"host:kill"});
  // The loop's request, then the final one.
  EXPECT_EQ(car_->logLines(51038), (std::vector<std::string>{"host:version", "host:version"}));
}

TEST_F(ADBStartOnCar, ServerOnStandardPortIsToldToQuit) {
  useCar({{"version", "0100"}});
  carsim::CarFixture standard(5037, car_->dir() + "/scenario.json");
  ASSERT_TRUE(standard.start());
  car_->exportEnv();
  writeAdb("adb");

  const ADBStartResult r = ADBStart();

  // The version is hexadecimal text: 0100 is 256.
  EXPECT_EQ(r.serverVersion, 256);
  EXPECT_EQ(r.failure, 0);
  // Unlike the test above there is no start on 5037, since a server was already there to take the
  // request.
  EXPECT_EQ(invocations(), std::vector<std::string>{kStart51038});
  EXPECT_EQ(standard.logLines(), std::vector<std::string>{"host:kill"});
  // It quit: a new client on that port finds no server to ask.
  auto probe = adb::Client::make("/bin/false", 5037);
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->version().ok());
}

TEST_F(ADBStartOnCar, ExecutableNamePerHost) {
  struct Case {
    const char* host;
    const char* file;
    int failure;
    int64_t code;
  } cases[] = {
      {"Windows x64", "adb.exe", 0, 0},
      {"MacOS ARM", "adb.exe", 1, 3001},
      {"Windows x64", "adb", 1, 3001},
      {"MacOS x86", "adb", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.file);
    SetUp();
    useCar(nlohmann::json::object());
    // Has to follow SetUp, which sets the host to MacOS ARM.
    HostOS = c.host;
    writeAdb(c.file);
    const ADBStartResult r = ADBStart();
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(gError, c.code);
    EXPECT_EQ(static_cast<bool>(adbClient), c.failure == 0);
    TearDown();
  }
}

// In the last case a working adb lies in the current folder while the workspace path is empty, so
// a bare file name would find it. It must still count as missing.
TEST_F(ADBStartOnCar, UnusableExecutableStartsNothing) {
  enum class Adb { missing, notExecutable, noCheckedWorkspace };
  for (Adb a : {Adb::missing, Adb::notExecutable, Adb::noCheckedWorkspace}) {
    SCOPED_TRACE(a == Adb::missing         ? "missing"
                 : a == Adb::notExecutable ? "not executable"
                                           : "no checked workspace, an adb in the working folder");
    SetUp();
    useCar(nlohmann::json::object());
    const fs::path cwd = fs::current_path();
    if (a == Adb::notExecutable) writeAdb("adb", 0644);
    if (a == Adb::noCheckedWorkspace) {
      writeAdb("adb");
      fs::current_path(workspace_);
      tmpDirPath.clear();
    }

    const ADBStartResult r = ADBStart();
    // Goes back before any check and before TearDown removes the folder the process was standing
    // in.
    fs::current_path(cwd);

    EXPECT_EQ(r.serverVersion, 0);
    EXPECT_EQ(r.failure, 1);
    EXPECT_EQ(gError, 3001);
    EXPECT_FALSE(adbClient);
    EXPECT_FALSE(fs::exists(invocationsPath()));
    // Not even the kill for the standard port was sent, so the executable is checked before any
    // server is contacted.
    EXPECT_TRUE(car_->logLines(5037).empty());
    EXPECT_TRUE(car_->logLines(51038).empty());
    TearDown();
  }
}

TEST_F(ADBStartOnCar, ServerThatNeverAnswersTheVersion) {
  useCar({{"faults", {{{"request", "host:version"}, {"action", "fail"}}}}});
  writeAdb("adb");
  const auto t0 = std::chrono::steady_clock::now();

  const ADBStartResult r = ADBStart();

  // Five recoveries of 2 + 2 seconds, shortened fifty times.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20000 / 50));
  EXPECT_EQ(r.serverVersion, 0);
  EXPECT_EQ(r.failure, 1);
  EXPECT_EQ(gError, 3003);
  // Unlike a failure with 3001, this one leaves the client in place.
  EXPECT_TRUE(adbClient);
  const std::vector<std::string> calls = invocations();
  // Recoveries restart only the server on 51038; the standard port is dealt with once.
  EXPECT_EQ(countOf(calls, kStart5037), 1u);
  EXPECT_EQ(countOf(calls, kStart51038), 6u);  // the connection rule's, then one per recovery
  const std::vector<std::string> log = car_->logLines(51038);
  EXPECT_EQ(countOf(log, "host:version"), 6u);  // five in the loop, the final one
  // One kill for each recovery, none after the final request.
  EXPECT_EQ(countOf(log, "host:kill"), 5u);
}

// Another account listening on the own port first answers as a server
// would; it is refused on every connection before anything is sent, so it
// is never asked even for the version, and the stage fails as for a server
// that never answers.
TEST_F(ADBStartOnCar, AnotherUsersListenerOnTheOwnPortIsNeverAsked) {
  if (const std::string why = vmxtest::StrangerServer::unavailable(); !why.empty())
    GTEST_SKIP() << why;
  useCar(nlohmann::json::object());
  writeAdb("adb");
  vmxtest::StrangerServer stranger(51038, (workspace_ / "stranger.log").string());
  ASSERT_TRUE(stranger.started()) << ::testing::PrintToString(stranger.lines());

  const ADBStartResult r = ADBStart();

  EXPECT_EQ(r.serverVersion, 0);
  EXPECT_EQ(r.failure, 1);
  EXPECT_EQ(gError, 3003);
  ASSERT_TRUE(adbClient);
  const std::vector<std::string> lines = stranger.lines();
  // It was reached (the program's own connections, and the stand-in adb's
  // look for a running server), and told nothing.
  EXPECT_GE(countOf(lines, "connection"), 6u);
  EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
  // The banner's kill does not reach it either.
  EXPECT_FALSE(adbClient->kill().ok());
  EXPECT_FALSE(adbClient->devices().ok());
  EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
  // The standard port's kill is sent as ever.
  EXPECT_EQ(car_->logLines(5037), std::vector<std::string>{"host:kill"});
  EXPECT_TRUE(car_->logLines(51038).empty());
}

// The own server looked at once is not believed for ever: once it was
// told to quit, another account may take the free port before the next
// request, and is looked at and refused.
TEST_F(ADBStartOnCar, PortTakenOverAfterTheOwnServerQuitIsRefused) {
  if (const std::string why = vmxtest::StrangerServer::unavailable(); !why.empty())
    GTEST_SKIP() << why;
  useCar(nlohmann::json::object());
  writeAdb("adb");
  ASSERT_EQ(ADBStart().failure, 0);
  ASSERT_TRUE(adbClient->devices().ok());
  ASSERT_TRUE(adbClient->kill().ok());
  // Gone once nothing takes a connection there.
  const auto listening = [] { return os::connectTcp("127.0.0.1", 51038, nullptr).has_value(); };
  for (int i = 0; i < 100 && listening(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(listening());
  vmxtest::StrangerServer stranger(51038, (workspace_ / "stranger.log").string());
  ASSERT_TRUE(stranger.started()) << ::testing::PrintToString(stranger.lines());

  EXPECT_FALSE(adbClient->devices().ok());
  EXPECT_FALSE(adbClient->state("LI8155A0001f").ok());
  EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
  EXPECT_GE(countOf(stranger.lines(), "connection"), 2u);
}

}  // namespace
}  // namespace vmx
