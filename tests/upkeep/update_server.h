// The loopback update server of the HTTPS tests: tests/upkeep/https_server.py
// on 127.0.0.1:VMX_TEST_PORT, the address the test build of the program is
// made with. The test runs in its own network namespace, so the fixed port
// never meets another run.
#pragma once

#include <memory>
#include <string>

#include "support.h"

namespace vmxtest {

class UpdateServer {
 public:
  enum class Cert { trusted, rogue };
  // mode: files, nohead, nolength, cut or hang (see https_server.py).
  explicit UpdateServer(const std::string& mode = "files", Cert cert = Cert::trusted);
  // Puts a file into the installer folder.
  void publish(const std::string& name, const std::string& bytes);
  bool ready() const { return ready_; }

 private:
  TempDir root_;
  std::unique_ptr<Child> child_;
  bool ready_ = false;
};

}  // namespace vmxtest
