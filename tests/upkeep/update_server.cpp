#include "update_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vmxtest {
namespace {

bool portAccepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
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
