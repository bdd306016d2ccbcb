// Linked into every test program that binds the fixed ports: outside a
// private network namespace the program ends before its first test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "private_netns.h"

namespace {

class RequirePrivateNetns : public ::testing::Environment {
 public:
  void SetUp() override {
    if (vmx::testing::inPrivateNetns()) return;
    std::fprintf(stderr,
                 "FAILED: this test program binds fixed ports and runs only in a private network "
                 "namespace with loopback alone: run it with scripts/private-run (ctest does)\n");
    std::exit(1);
  }
};

[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new RequirePrivateNetns);

}  // namespace
