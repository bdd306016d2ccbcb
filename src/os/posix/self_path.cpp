#include "os/self_path.h"

#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace os {
namespace {

struct StartPath {
  std::mutex mutex;
  bool recorded = false;
  std::optional<std::string> path;
};

StartPath& startPath() {
  static StartPath p;
  return p;
}

std::optional<std::string> currentDirectory() {
  std::vector<char> buf(PATH_MAX);
  if (getcwd(buf.data(), buf.size()) == nullptr) return std::nullopt;
  return std::string(buf.data());
}

// The kernel's own record of the running image; used when the start path
// names no directory (a start through PATH), where the working directory
// says nothing about where the file lives.
std::optional<std::string> imagePath() {
#if defined(__linux__)
  std::vector<char> buf(PATH_MAX);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf.data(), static_cast<size_t>(n));
#else
  return std::nullopt;
#endif
}

std::optional<std::string> resolve(const std::string& start) {
  if (start.empty()) return std::nullopt;
  if (start.front() == '/') return start;
  if (start.find('/') == std::string::npos) return imagePath();
  auto cwd = currentDirectory();
  if (!cwd) return std::nullopt;
  std::string rel = start;
  while (rel.rfind("./", 0) == 0) rel.erase(0, 2);
  if (cwd->empty() || cwd->back() != '/') cwd->push_back('/');
  return *cwd + rel;
}

}  // namespace

void recordStartPath(const char* argv0) {
  auto& p = startPath();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.recorded = true;
  p.path = resolve(argv0 ? std::string(argv0) : std::string());
}

std::optional<std::string> selfExecutablePath() {
  auto& p = startPath();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!p.recorded) return imagePath();
  return p.path;
}

}  // namespace os
