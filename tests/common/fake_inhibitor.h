// Reading what tests/common/fake_systemd_inhibit.sh noted of its start, and
// what the processes it names hold and whether they still run. Linux only
// (/proc).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vmxtest {

// Running, not a zombie that nobody has reaped yet.
inline bool running(int pid) {
  if (pid <= 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

struct InhibitorNotes {
  int helper = 0;                 // the stand-in itself
  std::vector<std::string> args;  // what it was given, split at blanks
  int child = 0;                  // the command it runs
};

// Each descriptor of a process, and what it is.
inline std::map<int, std::string> descriptorsOf(int pid) {
  std::map<int, std::string> out;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code gone;
    const auto target = std::filesystem::read_symlink(e.path(), gone);
    if (!gone) out[std::stoi(e.path().filename().string())] = target.string();
  }
  return out;
}

inline InhibitorNotes readInhibitorLog(const std::string& path) {
  InhibitorNotes n;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "asked") {
      words >> n.helper;
      for (std::string a; words >> a;) n.args.push_back(a);
    } else if (kind == "child") {
      words >> n.child;
    }
  }
  return n;
}

}  // namespace vmxtest
