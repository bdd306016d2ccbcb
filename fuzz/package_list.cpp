// The package list of a screen, and what the removal pass makes of each name
// in it: a name goes on a device command line only when it is a valid package
// name, and then that line is exactly the dump or the removal asked for.
#include "removal/package_list.h"
#include "adb/client.h"
#include "removal/package_name.h"
#include "removal/pm_replies.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply = fuzz::asText(data, size);
  const std::optional<std::vector<std::string>> parsed = vmx::parsePackageList(reply);

  size_t fields = 0;
  for (size_t at = reply.find("package:"); at != std::string_view::npos;
       at = reply.find("package:", at + 1)) {
    ++fields;
  }
  if (!parsed) {
    fuzz::require(fields > vmx::kMaxListedPackages, "a short listing refused", reply);
    return 0;
  }
  const std::vector<std::string>& names = *parsed;
  fuzz::require(names.size() <= fields, "more names than \"package:\" fields", reply);
  for (const std::string& name : names) {
    fuzz::require(name.find_first_of(" \t\n\r\v\f") == std::string::npos,
                  "white space in a listed name", name);
    fuzz::require(reply.find("package:" + name) != std::string_view::npos,
                  "a name that is not in the reply", name);
    fuzz::requireDisplayable("[" + vmx::displayableName(name) + "]", 83);
    if (!vmx::isValidPackageName(name)) continue;
    const std::vector<std::vector<std::string>> lines = {{"package", name},
                                                         {"uninstall", "--user", "21473", name}};
    for (const auto& args : lines) {
      const std::string program = args[0] == "package" ? "dumpsys" : "pm";
      const auto line = adb::shellCommandLine(program, args);
      fuzz::require(line.ok(), "a valid name refused by the shell-line builder", name);
      fuzz::requireSafeShellLine(*line.value, program, args);
    }
  }
  // A refusal is read from a line of the reply's own: names before or after
  // it change nothing, and a failure line after any reply is one.
  const bool refused = vmx::listingRefused(reply);
  fuzz::require(
      vmx::listingRefused("package:a.b\n" + std::string(reply) + "\npackage:c\n") == refused,
      "names around a reply changed its refusal", reply);
  fuzz::require(vmx::listingRefused(std::string(reply) + "\nError: x\n"), "a refusal missed",
                reply);
  if (refused) {
    bool form = false;
    for (const char* word : {"Exception", "Error:", "Failure [", "Security exception"}) {
      form = form || reply.find(word) != std::string_view::npos;
    }
    fuzz::require(form, "a refusal without a failure form", reply);
  }

  // The store is found on a screen only when it is listed there by name.
  const int store = vmx::findStoreScreen({names});
  bool listed = false;
  for (const auto& n : names) listed = listed || n == vmx::kStoreApp;
  fuzz::require((store == 0) == listed, "the store app found where it is not listed", reply);
  return 0;
}
