#include "upkeep/published_release.h"

#include <chrono>

#include "https/client.h"
#include "shared/globals.h"
#include "upkeep/host_os.h"
#include "upkeep/update_key.h"

namespace vmx {
namespace {

constexpr std::chrono::seconds kTimeout{10};

// The statement's text, or nothing when none arrived whole with a success
// status. A body past the cap is kept as far as the cap and one byte more,
// which no reader takes.
std::optional<std::string> fetchStatement(const std::string& url) {
  std::string body;
  https::Request req;
  req.url = url;
  req.timeout = kTimeout;
  bool tooLong = false;
  req.onBody = [&](std::string_view chunk) {
    if (body.size() + chunk.size() > kStatementMaxBytes) {
      body.append(chunk.substr(0, kStatementMaxBytes + 1 - body.size()));
      tooLong = true;
      return false;
    }
    body.append(chunk);
    return true;
  };
  https::Response resp = https::get(req);
  if (!resp.responded || resp.status < 200 || resp.status > 299) return std::nullopt;
  if (!resp.complete && !tooLong) return std::nullopt;
  return body;
}

}  // namespace

ReleaseCheck judgeReleaseStatement(const std::optional<std::string>& text, const P256PublicKey& key,
                                   std::string_view hostLabel, uint64_t running) {
  if (!text) return {ReleaseVerdict::missing, std::nullopt};
  std::optional<ReleaseStatement> s = readReleaseStatement(*text);
  if (!s || !verifyP256Sha256(key, s->signedText, s->signature))
    return {ReleaseVerdict::badSignature, std::nullopt};
  if (s->host != hostLabel) return {ReleaseVerdict::otherHost, std::nullopt};
  if (s->release <= running) return {ReleaseVerdict::notNewer, std::nullopt};
  return {ReleaseVerdict::accepted, AcceptedRelease(*s)};
}

ReleaseCheck checkPublishedRelease() {
  const P256PublicKey* key = updateKey();
  if (!key) return {ReleaseVerdict::noKey, std::nullopt};
  auto [url, rc] = getInstallerURL();
  if (rc != 0) return {ReleaseVerdict::missing, std::nullopt};
  return judgeReleaseStatement(fetchStatement(url + ".sig"), *key, HostOS, runningRelease());
}

std::string_view releaseRefusal(ReleaseVerdict verdict) {
  switch (verdict) {
    case ReleaseVerdict::missing:
      return "Обновление без подписи";
    case ReleaseVerdict::badSignature:
      return "Подпись обновления неверна";
    case ReleaseVerdict::otherHost:
      return "Обновление для другой ОС";
    case ReleaseVerdict::notNewer:
      return "Обновление не новее этой";
    case ReleaseVerdict::accepted:
    case ReleaseVerdict::noKey:
      break;
  }
  return {};
}

}  // namespace vmx
