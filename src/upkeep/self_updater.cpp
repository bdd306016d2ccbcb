#include "upkeep/self_updater.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "https/client.h"
#include "os/files.h"
#include "os/self_path.h"
#include "os/self_replace.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "upkeep/download_status.h"
#include "upkeep/host_os.h"
#include "upkeep/md5.h"
#include "upkeep/signature.h"
#include "upkeep/update_key.h"

namespace vmx {
namespace {

int fail(int code) {
  gError = code;
  return 1;
}

uint64_t parseLength(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return 0;
  return value;
}

struct Digests {
  std::string md5;  // checksum text
  Sha256Bytes sha256;
};

// Both digests of the same bytes, in one pass.
class DigestPair {
 public:
  void update(const char* data, size_t len) {
    md5_.update(data, len);
    sha256_.update(data, len);
  }
  std::optional<Digests> finish() {
    std::string md5 = md5_.hex();
    std::optional<Sha256Bytes> sha = sha256_.finish();
    if (md5.empty() || !sha) return std::nullopt;
    return Digests{std::move(md5), *sha};
  }

 private:
  Md5Digest md5_;
  Sha256Digest sha256_;
};

// The digests of the rest of an open file, which must hold exactly
// `expected` more bytes; nothing when it cannot be read or has another size.
std::optional<Digests> digestsOfRest(os::File& file, uint64_t expected) {
  DigestPair digests;
  std::vector<char> buf(64 * 1024);
  uint64_t total = 0;
  for (;;) {
    long long n = file.read(buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    digests.update(buf.data(), static_cast<size_t>(n));
    total += static_cast<uint64_t>(n);
  }
  if (total != expected) return std::nullopt;
  return digests.finish();
}

std::optional<Digests> digestsOf(const std::string& bytes) {
  DigestPair digests;
  digests.update(bytes.data(), bytes.size());
  return digests.finish();
}

// The progress task, stopped by the handshake and joined on every way out,
// so that it never outlives the download.
class ProgressTask {
 public:
  ~ProgressTask() { stop(); }

  bool start(const std::string& path) {
    try {
      thread_ = std::thread([this, path] { DownloadStatusUpdater(done_, path); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void stop() {
    if (!thread_.joinable()) return;
    done_.give();
    thread_.join();
  }

 private:
  StopSignal done_;
  std::thread thread_;
};

// The download file goes on every way out, the handles on it closed first
// (declared before them): a failed download is gone before the fatal banner,
// and a good one is no longer needed once installed.
class DownloadRemoval {
 public:
  explicit DownloadRemoval(std::string path) : path_(std::move(path)) {}
  ~DownloadRemoval() { os::removeEntryIfPresent(path_); }
  DownloadRemoval(const DownloadRemoval&) = delete;
  DownloadRemoval& operator=(const DownloadRemoval&) = delete;

 private:
  std::string path_;
};

}  // namespace

int SelfUpdater(const std::string& remoteMD5, const std::optional<AcceptedRelease>& release) {
  auto [url, urlRc] = getInstallerURL();
  if (urlRc != 0) return fail(1001);
  // A build that carries a key installs only what a statement signed with
  // it vouches for.
  if (updateKey() && !release) return fail(1013);

  https::Response head = https::head(url);
  // Headers cut short (a stall, a lost connection) are no answer either.
  if (!head.responded || !head.complete) return fail(1002);
  if (head.status != 200) return fail(1003);
  uint64_t announced = parseLength(head.header("Content-Length"));
  setEventScaleQuietly(announced, 0, InfoScaleType_megabytes);

  // No honest installer comes near this; a body past it, past what HEAD
  // announced or past the size the accepted statement names is not the
  // published build and must not fill the disk.
  uint64_t limit = announced > 0 ? std::min(announced, kDownloadCap) : kDownloadCap;
  if (release) limit = std::min(limit, release->size());

  const std::string path = tmpDirPath + kDownloadFile;
  os::removeEntryIfPresent(path);
  DownloadRemoval removal(path);
  // Made here, and read back only from this same file: what is checked and
  // installed is what arrived, whatever the name points at later.
  os::File out = os::File::createExclusive(path, 0600);
  if (!out.isOpen()) return fail(1004);

  ProgressTask progress;
  uint64_t received = 0;
  bool pastStatement = false;
  https::Request req;
  req.url = url;
  // Whether `size` bytes may arrive; past the statement's size is not the
  // installer it names.
  auto fits = [&](uint64_t size) {
    if (release && size > release->size()) pastStatement = true;
    return size <= limit;
  };
  req.onHead = [&](const https::Response& r) {
    return r.status == 200 && fits(parseLength(r.header("Content-Length"))) && progress.start(path);
  };
  req.onBody = [&](std::string_view chunk) {
    if (!fits(received + chunk.size())) return false;
    received += chunk.size();
    return out.writeAll(chunk.data(), chunk.size());
  };
  https::Response got = https::get(req);
  if (!got.responded) return fail(1005);
  if (got.status != 200) return fail(1006);
  progress.stop();
  if (!got.complete) return fail(pastStatement ? 1014 : 1007);
  progessEventData(announced);

  // Checked and installed from this very file, whatever the name points at
  // by now; the writing handle stays open meanwhile, so it stays this file.
  os::File in = out.reopenForReading(path);
  if (!in.isOpen()) return fail(1008);
  auto checked = digestsOfRest(in, received);
  if (!checked) return fail(1009);
  if (checked->md5 != remoteMD5) return fail(1010);
  if (release && (received != release->size() || checked->sha256 != release->sha256()))
    return fail(1014);

  sleepFor(std::chrono::seconds(1));
  finishEventData("OK", InfoNormal);
  sleepFor(std::chrono::seconds(1));
  addEventData("Обновление скрипта удаления", 0, 100, InfoScaleType_percent);

  auto exe = os::selfExecutablePath();

  // The bytes to install are taken once more from the same handle and held;
  // their own digests must be the ones just accepted.
  std::optional<std::string> bytes = in.rewind() ? in.readRest() : std::nullopt;
  std::optional<Digests> held = bytes ? digestsOf(*bytes) : std::nullopt;
  if (!held || held->md5 != checked->md5 || held->sha256 != checked->sha256) {
    finishEventData("СБОЙ", InfoCritical);
    return fail(1011);
  }
  in.close();
  out.close();
  // Where the running program cannot be overwritten it is kept as ".bak"
  // and the next start deletes it; at every step a whole program is there.
  if (!exe || !os::replaceRunningExecutable(*exe, *bytes)) {
    finishEventData("СБОЙ", InfoCritical);
    return fail(1012);
  }
  finishEventData("УСПЕШНО", InfoNormal);
  ShowInfoBanner("Скрипт обновлен - перезапустите !", InfoNormal);
  return 0;
}

}  // namespace vmx
