#include "upkeep/remote_md5.h"

#include <cctype>
#include <chrono>

#include "https/client.h"
#include "shared/globals.h"
#include "shared/text.h"
#include "upkeep/host_os.h"
#include "upkeep/md5.h"

namespace vmx {
namespace {

constexpr std::chrono::seconds kTimeout{10};
// A checksum file is a line; anything much longer is not one.
constexpr size_t kMaxBody = 4096;

}  // namespace

std::pair<std::string, int> getRemoteMD5ofInstaller() {
  auto [url, rc] = getInstallerURL();
  if (rc != 0) {
    gError = 8006;
    return {std::string(), 2};
  }

  std::string body;
  https::Request req;
  req.url = url + ".md5";
  req.timeout = kTimeout;
  req.onBody = [&body](std::string_view chunk) {
    if (body.size() + chunk.size() > kMaxBody) return false;
    body.append(chunk);
    return true;
  };
  https::Response resp = https::get(req);
  if (!resp.responded) {
    gError = 8007;
    return {std::string(), 1};
  }
  // An error page or a cut body is no checksum: comparing it would offer an
  // update that can only fail.
  std::optional<std::string> text = publishedChecksum(body);
  if (!resp.complete || resp.status < 200 || resp.status > 299 || !text) {
    gError = 8008;
    return {std::string(), 1};
  }
  return {std::move(*text), 0};
}

std::optional<std::string> publishedChecksum(std::string_view body) {
  std::string text = trim(body);
  if (!isChecksumText(text)) return std::nullopt;
  // Either case is the same checksum; every comparison is with lower case.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace vmx
