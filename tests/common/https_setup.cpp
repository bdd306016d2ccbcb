// Linked into each test program that fetches over HTTPS: the client is set
// up as main sets it up, before any test (and any thread) runs.
#include <gtest/gtest.h>

#include "https/client.h"

namespace {

class HttpsSetup : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(https::initialize()); }
};

::testing::Environment* const kHttpsSetup = ::testing::AddGlobalTestEnvironment(new HttpsSetup);

}  // namespace
