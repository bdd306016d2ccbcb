// The package manager's replies: success is read only from its own line, and
// more output after it never turns it into a failure or the reverse.
#include <fuzzer/FuzzedDataProvider.h>

#include "removal/pm_replies.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string name = in.ConsumeRandomLengthString(80);
  const std::string reply = in.ConsumeRemainingBytesAsString();

  const bool removed = vmx::uninstallSucceeded(reply);
  if (removed) {
    fuzz::require(reply.find("Success") != std::string::npos, "success without \"Success\"", reply);
  }
  // A failure line that mentions success is still a failure.
  fuzz::require(
      !vmx::uninstallSucceeded("Failure [" + reply + "]") || reply.find('\n') != std::string::npos,
      "a bracketed failure read as success", reply);
  fuzz::require(vmx::uninstallSucceeded(reply + "\nSuccess\n"), "a \"Success\" line missed", reply);
  fuzz::require(vmx::uninstallSucceeded("Success\n" + reply), "a \"Success\" line missed", reply);
  fuzz::require(vmx::uninstallSucceeded(reply + "\nwarning\n") == removed,
                "a later line changed the outcome", reply);

  const bool enabled = vmx::enableSucceeded(reply, name);
  const std::string line = "Package " + name + " new state: enabled";
  if (enabled) {
    fuzz::require(reply.find(line) != std::string::npos, "enabled without its line", reply);
  }
  // The line names this package and no other.
  fuzz::require(!vmx::enableSucceeded(reply, name + "x") ||
                    reply.find("Package " + name + "x new state: enabled") != std::string::npos,
                "another package's line taken", reply);
  if (name.find('\n') == std::string::npos) {
    fuzz::require(vmx::enableSucceeded(reply + "\n" + line + "\n", name), "its line missed", reply);
  }
  return 0;
}
