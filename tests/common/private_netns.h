// Whatever binds the fixed ADB ports (5037, 51038) or starts the program,
// which binds them, runs in a private network namespace with loopback alone:
// started outside one, it would reach the machine's own ports and a real ADB
// server on them. scripts/private-run makes such a namespace.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

// The processes from this one up to the first outside its network namespace.
inline std::vector<int> ancestorsInNetns(const std::string& own) {
  std::vector<int> out;
  int pid = getpid();
  while (pid > 1 && netnsOf(std::to_string(pid)) == own) {
    out.push_back(pid);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold blanks and brackets.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) break;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    pid = ppid;
  }
  return out;
}

inline std::string commandNameOf(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Ends every other process in this process's network namespace, provided it
// is a private one (never the machine's own), but for the ones that started
// this one there (the private run that cleans up after it) and those named
// in `spared`. The program starts an ADB server that outlives it by design;
// whatever ran the program calls this when it is done so that nothing is
// left running.
inline void endOthersInPrivateNetns(const std::vector<std::string>& spared = {}) {
  if (!inPrivateNetns()) return;
  const std::string own = netnsOf("self");
  if (own.empty()) return;
  const std::vector<int> ancestors = ancestorsInNetns(own);
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* e = readdir(proc)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 1 || std::find(ancestors.begin(), ancestors.end(), pid) != ancestors.end()) continue;
    if (netnsOf(e->d_name) != own) continue;
    if (std::find(spared.begin(), spared.end(), commandNameOf(pid)) != spared.end()) continue;
    kill(pid, SIGKILL);
  }
  closedir(proc);
}

}  // namespace vmx::testing
