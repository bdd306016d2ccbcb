// Whether the build the update server publishes for this host may replace
// this one: in a build with an update key, only when the release statement
// beside the installer is signed by that key, names this host and a release
// newer than this one. A build without a key takes the checksum alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "upkeep/release_statement.h"
#include "upkeep/signature.h"

namespace vmx {

enum class ReleaseVerdict {
  accepted,
  noKey,         // a build without a key: nothing to check
  missing,       // no statement was published (or none could be fetched)
  badSignature,  // not a statement, or not signed by this build's key
  otherHost,     // signed, but for another host's installer
  notNewer,      // signed, but not newer than this build
};

struct ReleaseCheck;

// The installer a verified statement vouches for. Only the check of a
// statement that passed makes one.
class AcceptedRelease {
 public:
  uint64_t release() const { return release_; }
  uint64_t size() const { return size_; }
  const Sha256Bytes& sha256() const { return sha256_; }

 private:
  friend ReleaseCheck judgeReleaseStatement(const std::optional<std::string>&, const P256PublicKey&,
                                            std::string_view, uint64_t);
  explicit AcceptedRelease(const ReleaseStatement& s)
      : release_(s.release), size_(s.size), sha256_(s.sha256) {}
  uint64_t release_;
  uint64_t size_;
  Sha256Bytes sha256_;
};

struct ReleaseCheck {
  ReleaseVerdict verdict = ReleaseVerdict::missing;
  std::optional<AcceptedRelease> accepted;  // set when the verdict is accepted
};

// The verdict on a statement's text (none: nothing was published) for the
// build that carries `key`, runs on `hostLabel` and has release `running`.
// The signature is checked first: nothing unsigned is believed.
ReleaseCheck judgeReleaseStatement(const std::optional<std::string>& text, const P256PublicKey& key,
                                   std::string_view hostLabel, uint64_t running);

// Fetches the statement at this host's installer address followed by ".sig"
// (within 10 seconds) and judges it with this build's key, HostOS and
// release; noKey, without a request, in a build without a key.
ReleaseCheck checkPublishedRelease();

// The information pane's line on why an update is not offered; empty when
// the verdict does not refuse it.
std::string_view releaseRefusal(ReleaseVerdict verdict);

}  // namespace vmx
