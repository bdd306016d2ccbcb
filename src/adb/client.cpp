#include "adb/client.h"

#include <filesystem>

#include "adb/wire.h"
#include "os/executable_file.h"
#include "os/port_owner.h"
#include "os/process.h"
#include "os/socket.h"

namespace adb {

namespace {

// The server's name for the user and for adb; the client itself connects
// to the loopback address (os::connectLoopback says which and why).
constexpr const char* kHost = "localhost";

// The folder of a path in the host's own path syntax; empty for a bare name.
std::string directoryOf(const std::string& path) {
  // Through UTF-8 explicitly, as a Windows folder may hold Cyrillic letters.
  const std::u8string dir =
      std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path().u8string();
  return std::string(dir.begin(), dir.end());
}

}  // namespace

std::unique_ptr<Client> Client::make(std::string adbPath, int port, std::string* error) {
  // The server runs from its folder, which also leads its library search: a
  // bare name would make that the working folder, whoever filled it.
  if (directoryOf(adbPath).empty()) {
    if (error) *error = adbPath + ": not a path to the ADB tools";
    return nullptr;
  }
  std::string why;
  if (!os::isExecutableFile(adbPath, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  return std::unique_ptr<Client>(new Client(std::move(adbPath), port));
}

std::string Client::address() const {
  return std::string(kHost) + ":" + std::to_string(port_);
}

Status Client::startServer() const {
  // Whatever listens once it has run is to be looked at again.
  vouched_ = false;
  const std::vector<std::string> args = {"-L", "tcp:localhost:" + std::to_string(port_),
                                         "start-server"};
  os::ProcessOutcome run = os::runAndCollect(adbPath_, args, directoryOf(adbPath_));
  if (run.started && run.exited && run.exitStatus == 0) return Status::success({});
  std::string err = "server start failed";
  if (!run.error.empty()) err += ": " + run.error;
  if (run.exited) err += " (exit status " + std::to_string(run.exitStatus) + ")";
  if (!run.output.empty()) err += "; output: " + run.output;
  return Status::failure(std::move(err));
}

Result<wire::Connection> Client::connect() const {
  using R = Result<wire::Connection>;
  std::string err;
  // One connection attempt while the server runs: a refusal means it does
  // not, and starting it is the remedy.
  auto s = os::connectLoopback(port_, &err);
  if (s) return vouchedFor(std::move(*s));
  auto started = startServer();
  if (!started.ok()) return R::failure(err + "; " + started.error);
  std::string err2;
  s = os::connectLoopback(port_, &err2);
  if (s) return vouchedFor(std::move(*s));
  return R::failure(err2 + " (after starting the server)");
}

Result<wire::Connection> Client::vouchedFor(os::Socket socket) const {
  using R = Result<wire::Connection>;
  // Asked once connected: the listener that took this connection is among
  // those that listen now.
  std::string why;
  if (ownServerOnly_ && !vouched_) {
    if (!os::listenerIsOwn(port_, adbPath_, &why)) return R::failure(why + "; nothing sent");
    vouched_ = true;
  }
  return R::success(wire::Connection(std::move(socket)));
}

Status Client::kill() const {
  auto c = connect();
  if (!c.ok()) return Status::failure(c.error);
  Status sent = c.value->send("host:kill");
  // The port is free for anyone once the server has gone.
  vouched_ = false;
  return sent;
}

Result<std::string> Client::hostText(std::string_view request) const {
  using R = Result<std::string>;
  auto c = connect();
  if (!c.ok()) return R::failure(c.error);
  auto st = c.value->request(request);
  if (!st.ok()) return R::failure(st.error);
  auto text = c.value->readText();
  if (!text.ok()) return R::failure(std::string(request) + ": " + text.error);
  return text;
}

Result<int> Client::version() const {
  auto text = hostText("host:version");
  if (!text.ok()) return Result<int>::failure(text.error);
  return parseVersion(*text.value);
}

Result<std::vector<DeviceEntry>> Client::devices() const {
  auto text = hostText("host:devices-l");
  if (!text.ok()) return Result<std::vector<DeviceEntry>>::failure(text.error);
  return parseDeviceList(*text.value);
}

Result<DeviceState> Client::state(std::string_view serial) const {
  using R = Result<DeviceState>;
  const std::string request = "host-serial:" + std::string(serial) + ":get-state";
  auto c = connect();
  if (!c.ok()) return R::failure(c.error);
  auto sent = c.value->send(request);
  if (!sent.ok()) return R::failure(request + ": " + sent.error);
  auto answer = c.value->readAnswer();
  if (!answer.ok()) return R::failure(request + ": " + answer.error);
  if (answer.value->failed) {
    // The server refuses to talk to a device that is not ready, and says why.
    if (auto st = stateOfRefusal(answer.value->message)) return R::success(*st);
    return R::failure(wire::failText(request, answer.value->message));
  }
  auto text = c.value->readText();
  if (!text.ok()) return R::failure(request + ": " + text.error);
  return parseState(*text.value);
}

Result<std::string> Client::shell(std::string_view serial, std::string_view program,
                                  const std::vector<std::string>& args) const {
  using R = Result<std::string>;
  auto line = shellCommandLine(program, args);
  if (!line.ok()) return line;
  auto c = connect();
  if (!c.ok()) return R::failure(c.error);
  auto st = c.value->request("host:transport:" + std::string(serial));
  if (!st.ok()) return R::failure(st.error);
  const std::string request = "shell:" + *line.value;
  st = c.value->request(request);
  if (!st.ok()) return R::failure(st.error);
  auto out = c.value->readToEnd(shellReplyLimit_);
  if (!out.ok()) return R::failure(request + ": " + out.error);
  return out;
}

}  // namespace adb
