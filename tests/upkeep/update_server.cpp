#include "update_server.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "os/socket.h"

namespace vmxtest {
namespace {

bool portAccepts(int port) {
  return os::connectTcp("127.0.0.1", port, nullptr).has_value();
}

}  // namespace

UpdateServer::UpdateServer(const std::string& mode, Cert cert) {
  mkdir((root_ / "installer").c_str(), 0755);
  const std::string certs = UPKEEP_CERT_DIR;
  const std::string who = cert == Cert::trusted ? "ca" : "rogue";
  child_ = std::make_unique<Child>(std::vector<std::string>{
      UPKEEP_PYTHON, UPKEEP_SERVER_SCRIPT, "--port", std::to_string(VMX_TEST_PORT), "--cert",
      certs + "/" + who + "-server.pem", "--key", certs + "/" + who + "-server.key", "--root",
      root_.path(), "--mode", mode});
  for (int i = 0; i < 250 && child_->alive(); ++i) {
    if (portAccepts(VMX_TEST_PORT)) {
      ready_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void UpdateServer::publish(const std::string& name, const std::string& bytes) {
  writeFile(root_ / ("installer/" + name), bytes);
}

}  // namespace vmxtest
