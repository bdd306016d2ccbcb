// The package-name rule: an accepted name builds a valid device command line
// for every command that carries one, cannot pass for an option, and every
// name, accepted or not, is shown only through the display filter.
#include "removal/package_name.h"
#include "adb/client.h"
#include "support.h"
#include "term/print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(fuzz::asText(data, size));
  fuzz::requireDisplayable(vmx::displayableName(name), 80);
  // Event titles show the name between brackets, "...(i/n)[NAME]": with them
  // it must not form a colour tag either.
  fuzz::requireDisplayable("[" + vmx::displayableName(name) + "]", 82);
  if (!vmx::isValidPackageName(name)) return 0;

  fuzz::require(name.size() <= 255, "an accepted name past 255 bytes", name);
  fuzz::require(name.front() != '-' && name.front() != '.' && name.back() != '.',
                "an accepted name that begins like an option or ends in a dot", name);
  fuzz::require(name.find("..") == std::string::npos, "an empty segment", name);
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"dumpsys", {"package", name}},
      {"pm", {"uninstall", "--user", "6174", name}},
      {"pm", {"enable", "--user", "0", name}},
  };
  for (const auto& [program, args] : commands) {
    const auto line = adb::shellCommandLine(program, args);
    fuzz::require(line.ok(), "an accepted name refused by the shell-line builder", name);
    fuzz::requireSafeShellLine(*line.value, program, args);
  }
  // An accepted name is shown as it is, at most a blank in front that keeps
  // it from reading as a colour tag.
  const std::string shown = vmx::displayableName(name);
  fuzz::require(shown == name.substr(0, 80) || (term::isColorTag(name) && shown == " " + name),
                "an accepted name shown otherwise", name);
  return 0;
}
