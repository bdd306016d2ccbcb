#include "car_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "run_host.h"

namespace vmx::runs {

using testing::TmuxSession;

std::string scenarioPath(const std::string& name) {
  const std::string ours = std::string(VMX_SCENARIO_DIR) + "/" + name + ".json";
  if (std::filesystem::exists(ours)) return ours;
  return std::string(VMX_SHIPPED_SCENARIO_DIR) + "/" + name + ".json";
}

namespace {

// The Windows tree's files, as windows_runs.sh names them.
[[maybe_unused]] std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The private half of the key the program under test carries.
std::string updateKey() {
#ifdef VMX_WINDOWS_RUNS
  return fromEnvironment("VMX_WINDOWS_UPDATE_KEY");
#else
  return VMX_RUNS_UPDATE_KEY;
#endif
}

void runPackage(std::vector<std::string> args) {
  args.insert(args.begin(), {"sh", VMX_PACKAGE_SCRIPT});
  int status = -1;
  TmuxSession::run(args, &status);
  ASSERT_EQ(status, 0) << "scripts/package " << args[2];
}

}  // namespace

CarRun::CarRun(const Case& c) : c_(c) {
  placeProgram();
  if (c_.strangerOnIpv6) placeStrangers();
  if (c_.strangerOnOwnPort) placeOwnPortStranger();
}

CarRun::~CarRun() {
  tmux_.reset();
  if (kWindows) {
    // Every Windows process of the run (a carsim server the program left
    // running too) ends with the wineserver.
    const char* server = std::getenv("WINESERVER");
    const std::string wineserver = server ? server : "/usr/lib/wine/wineserver64";
    TmuxSession::run({wineserver, "-k"});
    TmuxSession::run({wineserver, "-w"});
    if (!driveLink_.empty()) unlink(driveLink_.c_str());
    return;
  }
  // A carsim server the program left running is ours to end, before
  // the stick it was started from goes.
  std::string pid = vmxtest::readFile(carFile(".pid"));
  if (!pid.empty() && std::atoi(pid.c_str()) > 0) kill(std::atoi(pid.c_str()), SIGKILL);
}

std::string CarRun::builtProgram() {
#ifdef VMX_WINDOWS_RUNS
  return fromEnvironment("VMX_WINDOWS_PROGRAM");
#else
  return VMX_CARSIM_PROGRAM;
#endif
}

// The shell command that starts the program.
std::string CarRun::command() const {
  return commandFor(driveLink_.empty() ? program_ : kStickDrive + std::string(kProgramName));
}

std::string CarRun::commandFor(const std::string& start) const {
  const std::string resolver = c_.strangerOnIpv6 ? "'" + std::string(VMX_IPV6_FIRST) + "' " : "";
  if (!kWindows) return resolver + "'" + start + "'";
  const char* wine = std::getenv("WINE");
  const std::string runner = "'" + std::string(wine ? wine : "/usr/lib/wine/wine64") + "' ";
  if (c_.smallWindowFirst) {
    const char* grow = std::getenv("VMX_WINDOWS_CONSOLE_GROW");
    return resolver + runner + "'" + (grow ? grow : "console_grow.exe") + "' '" + kCarPathPrefix +
           growSignal() + "' 160 48 '" + (driveLink_.empty() ? kCarPathPrefix + start : start) +
           "'";
  }
  return resolver + runner + "'" + start + "'";
}

std::string CarRun::growSignal() const {
  return dir_ / "grow";
}

void CarRun::growConsole() const {
  vmxtest::writeFile(growSignal(), "");
}

void CarRun::start() {
  const int width = c_.smallWindowFirst ? 120 : 160;
  const int height = c_.smallWindowFirst ? 30 : 48;
  tmux_ = std::make_unique<TmuxSession>(command(), width, height, carEnvironment());
}

std::unique_ptr<TmuxSession> CarRun::startAgain() const {
  return std::make_unique<TmuxSession>(command(), 160, 48, carEnvironment());
}

std::unique_ptr<TmuxSession> CarRun::startSecondCopy(bool otherFolder) {
  std::string path = program_;
  if (otherFolder) {
    otherDir_.emplace();
    path = *otherDir_ / kProgramName;
    vmxtest::writeFile(path, vmxtest::readFile(builtProgram()), 0755);
  }
  return std::make_unique<TmuxSession>(commandFor(path), 160, 48, carEnvironment());
}

std::string CarRun::otherWorkspace() const {
  return otherDir_ ? *otherDir_ / "velmorix_uninst_tmp" : workspace();
}

std::string CarRun::workspace() const {
  return std::filesystem::path(program_).parent_path() / "velmorix_uninst_tmp";
}

std::string CarRun::carFile(const char* ext) const {
  return dir_ / ("car-" + std::to_string(kAdbPort) + ext);
}

std::string CarRun::awakeLog() const {
  return dir_ / "inhibit.log";
}

std::map<int, int> CarRun::strangerConnections() const {
  std::map<int, int> out;
  for (auto& [port, stranger] : strangers_) out[port] = stranger->connections();
  return out;
}

std::vector<std::string> CarRun::ownPortStrangerRequests() const {
  return ownPortStranger_ ? ownPortStranger_->requests() : std::vector<std::string>{};
}

std::vector<std::string> CarRun::carEnvironment() const {
  const std::string pre = kCarPathPrefix + dir_.path() + "/car-{port}";
  std::vector<std::string> env = {
      std::string("CARSIM_SCENARIO=") + kCarPathPrefix + scenarioPath(c_.scenario),
      "CARSIM_LOG=" + pre + ".log",
      "CARSIM_STATE=" + pre + ".json",
      "CARSIM_PIDFILE=" + pre + ".pid",
      "CARSIM_IDLE_EXIT_S=120",
      std::string("CARSIM_LISTEN=") + (c_.strangerOnIpv6 ? "ipv4" : "both")};
  if (!kWindows) env.push_back("VMX_FAKE_INHIBIT_LOG=" + awakeLog());
  return env;
}

// Another build with its checksum and its release statement, signed as the
// publisher signs one (scripts/package sign) with the program's key, or as
// the case has it.
void CarRun::startUpdateServer() {
  server_ = std::make_unique<vmxtest::UpdateServer>(c_.serverMode);
  ASSERT_TRUE(server_->ready());
  // Under Wine the served build must start: this program with bytes after
  // its end, which Windows ignores.
  served_ = kWindows ? vmxtest::readFile(program_) + vmxtest::randomBytes(4096, 7)
                     : vmxtest::randomBytes(300 * 1024, 7);
  const std::string signedBytes = served_;
  if (c_.statement == Statement::swappedInstaller) served_[served_.size() - 100] ^= 0x01;
  server_->publish(kInstaller, served_);
  vmxtest::writeFile(dir_ / "served", served_);
  server_->publish(std::string(kInstaller) + ".md5", vmxtest::md5sumOf(dir_ / "served") + "\n");
  std::filesystem::remove(dir_ / "served");
  if (c_.statement == Statement::none) return;

  std::string key = updateKey();
  ASSERT_FALSE(key.empty()) << "no private key of the program's update key";
  if (c_.statement == Statement::otherKey) {
    runPackage({"new-key", dir_ / "other-key"});
    key = dir_ / "other-key/update-key.pem";
  }
  const uint64_t release = c_.statement == Statement::equalRelease   ? VMX_RUNS_RELEASE
                           : c_.statement == Statement::olderRelease ? VMX_RUNS_RELEASE - 1
                                                                     : VMX_RUNS_RELEASE + 1;
  const char* label = c_.statement == Statement::otherHost ? kOtherHostLabel : kHostLabel;
  const std::string file = dir_ / "installer";
  vmxtest::writeFile(file, signedBytes);
  runPackage({"sign", key, label, std::to_string(release), file});
  const std::string statement = vmxtest::readFile(file + ".sig");
  ASSERT_FALSE(statement.empty());
  server_->publish(std::string(kInstaller) + ".sig", statement);
  std::filesystem::remove(file);
  std::filesystem::remove(file + ".sig");
}

// The program copied to the folder or stick of the case; skipped where the
// stick cannot be mounted.
void CarRun::placeProgram() {
  program_ = dir_ / kProgramName;
  if (c_.medium == Medium::openExfatWorkspace) {
    // A folder of the user's own that others may read, as a home is.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    stick_ = std::make_unique<vmxtest::Stick>(vmxtest::StickFs::exfat, "", workspace());
    if (!stick_->unavailable().empty()) GTEST_SKIP() << stick_->unavailable();
  } else if (c_.medium != Medium::disk) {
    const bool fat = c_.medium == Medium::fatStick || c_.medium == Medium::openFatStick;
    const char* options = c_.medium == Medium::exfatStick     ? "umask=022"
                          : c_.medium == Medium::openFatStick ? "umask=0"
                                                              : "";
    stick_ = std::make_unique<vmxtest::Stick>(fat ? vmxtest::StickFs::fat : vmxtest::StickFs::exfat,
                                              options);
    if (!stick_->unavailable().empty()) GTEST_SKIP() << stick_->unavailable();
    program_ = *stick_ / kProgramName;
    // Wine sees the stick as a drive of its own, as Windows would.
    const char* prefix = std::getenv("WINEPREFIX");
    if (kWindows && prefix) {
      driveLink_ = std::string(prefix) + "/dosdevices/" + kStickDriveLink;
      unlink(driveLink_.c_str());
      ASSERT_EQ(symlink(stick_->path().c_str(), driveLink_.c_str()), 0) << driveLink_;
    }
  }
  // Written plainly: a copy that keeps modes fails where there are none.
  vmxtest::writeFile(program_, vmxtest::readFile(builtProgram()), 0755);
  // A stick shows the modes it was mounted with, whatever was asked.
  programMode_ = vmxtest::fileMode(program_);
  if (c_.update != Update::none) startUpdateServer();
}

// Another account's server on the own port, listening before the program
// starts.
void CarRun::placeOwnPortStranger() {
  if (const std::string why = vmxtest::StrangerServer::unavailable(); !why.empty())
    GTEST_SKIP() << why;
  ownPortStranger_ = std::make_unique<vmxtest::StrangerServer>(kAdbPort, dir_ / "stranger.log");
  ASSERT_TRUE(ownPortStranger_->started()) << ::testing::PrintToString(ownPortStranger_->lines());
}

// The strangers listen before the program starts; the program's resolver
// must put ::1 first, or the case shows nothing.
void CarRun::placeStrangers() {
  for (int port : {kAdbPort, kStandardAdbPort}) {
    auto stranger = std::make_unique<vmxtest::Ipv6Decoy>(port);
    if (!stranger->error().empty()) GTEST_SKIP() << "no IPv6 loopback: " << stranger->error();
    strangers_[port] = std::move(stranger);
  }
  const std::string hosts = TmuxSession::run({VMX_IPV6_FIRST, "getent", "ahosts", "localhost"});
  ASSERT_EQ(hosts.rfind("::1 ", 0), 0u) << hosts;
}

}  // namespace vmx::runs
