#include "os/self_path.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "os/posix/image_path.h"
#include "os/start_path.h"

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

std::optional<std::string> resolve(const std::string& start) {
  // A start through PATH names no directory: the working directory says
  // nothing about where the file lives, the system's record does.
  if (!start.empty() && start.find('/') == std::string::npos) return imagePath();
  const std::optional<std::string> cwd = start.empty() ? std::nullopt : currentDirectory();
  return absoluteStartPath(start, cwd ? *cwd : std::string());
}

}  // namespace

std::optional<std::string> currentDirectory() {
  std::vector<char> buf(PATH_MAX);
  if (getcwd(buf.data(), buf.size()) == nullptr) return std::nullopt;
  return std::string(buf.data());
}

std::optional<std::string> resolvedImagePath(std::string_view recorded, std::string_view cwd) {
  const std::optional<std::string> path = absoluteStartPath(recorded, cwd);
  if (!path) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path->c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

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
