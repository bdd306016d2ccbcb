// Whatever binds the fixed ADB ports (5037, 51038) or starts the program,
// which binds them, runs in a private network namespace with loopback alone:
// started outside one, it would reach the machine's own ports and a real ADB
// server on them. tests/netns_run.sh makes such a namespace.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vmx::testing {

// True when this process's network namespace has no device but loopback.
inline bool inLoopbackOnlyNetns() {
  std::ifstream dev("/proc/self/net/dev");
  std::string line;
  int devices = 0;
  bool onlyLo = true;
  while (std::getline(dev, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;  // the two header lines
    size_t start = line.find_first_not_of(' ');
    ++devices;
    if (line.substr(start, colon - start) != "lo") onlyLo = false;
  }
  return devices > 0 && onlyLo;
}

inline std::string netnsOf(const std::string& pid) {
  char ns[64] = {0};
  const std::string link = "/proc/" + pid + "/ns/net";
  if (readlink(link.c_str(), ns, sizeof ns - 1) <= 0) return {};
  return ns;
}

// True when this process shares the network namespace of PID 1 (the
// machine's own). Where PID 1's link cannot be read, the kernel's fixed
// number of the initial namespace decides.
inline bool inInitialNetns() {
  const std::string own = netnsOf("self");
  const std::string init = netnsOf("1");
  if (!init.empty()) return own == init;
  return own == "net:[4026531833]";
}

inline bool inPrivateNetns() {
  return inLoopbackOnlyNetns() && !inInitialNetns();
}

// Ends every other process in this process's network namespace, provided it
// is a private one (never the machine's own). The program starts an ADB
// server that outlives it by design; whatever ran the program calls this
// when it is done so that nothing is left running.
inline void endOthersInPrivateNetns() {
  if (!inPrivateNetns()) return;
  const std::string own = netnsOf("self");
  if (own.empty()) return;
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* e = readdir(proc)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 1 || pid == getpid()) continue;
    if (netnsOf(e->d_name) == own) kill(pid, SIGKILL);
  }
  closedir(proc);
}

// For a program that starts the program under test (a benchmark): runs this
// executable again in a private namespace of its own (a plain one as root,
// one inside a user namespace otherwise, where the system allows it) and
// returns only when it already is in one. Ends the process with status 2
// when no private namespace can be had.
inline void reenterInPrivateNetns(int argc, char** argv) {
  if (inPrivateNetns()) return;
  static const char kTried[] = "VMX_PRIVATE_NETNS_TRIED";
  if (std::getenv(kTried) == nullptr) {
    setenv(kTried, "1", 1);
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
      std::vector<std::string> args = {"unshare", geteuid() == 0 ? "-n" : "-rn",      "sh",
                                       "-c",      "ip link set lo up && exec \"$@\"", "netns",
                                       self};
      for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
      std::vector<char*> cargs;
      for (auto& a : args) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      execvp("unshare", cargs.data());
    }
  }
  std::fprintf(stderr,
               "%s: needs a private network namespace with loopback only (as root, or where "
               "user namespaces are allowed); run it with tests/netns_run.sh\n",
               argv[0]);
  std::exit(2);
}

}  // namespace vmx::testing
