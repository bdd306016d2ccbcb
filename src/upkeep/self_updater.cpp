#include "upkeep/self_updater.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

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

}  // namespace

int SelfUpdater(const std::string& remoteMD5) {
  auto [url, urlRc] = getInstallerURL();
  if (urlRc != 0) return fail(1001);

  https::Response head = https::head(url);
  if (!head.responded) return fail(1002);
  if (head.status != 200) return fail(1003);
  uint64_t announced = parseLength(head.header("Content-Length"));
  setEventScaleQuietly(announced, 0, InfoScaleType_megabytes);

  const std::string path = tmpDirPath + kDownloadFile;
  os::removeFile(path);
  os::File out = os::File::createTruncate(path, 0666);
  if (!out.isOpen()) return fail(1004);

  ProgressTask progress;
  https::Request req;
  req.url = url;
  req.onHead = [&](const https::Response& r) { return r.status == 200 && progress.start(path); };
  req.onBody = [&](std::string_view chunk) { return out.writeAll(chunk.data(), chunk.size()); };
  https::Response got = https::get(req);
  if (!got.responded) return fail(1005);
  if (got.status != 200) return fail(1006);
  progress.stop();
  if (!got.complete) return fail(1007);
  out.close();
  progessEventData(announced);

  Md5FileResult sum = md5OfFile(path);
  if (sum.error == Md5FileError::open) return fail(1008);
  if (sum.error == Md5FileError::read) return fail(1009);
  if (sum.hex != remoteMD5) return fail(1010);

  sleepFor(std::chrono::seconds(1));
  finishEventData("OK", InfoNormal);
  sleepFor(std::chrono::seconds(1));
  addEventData("Обновление скрипта удаления", 0, 100, InfoScaleType_percent);

  auto exe = os::selfExecutablePath();

  auto bytes = os::readWholeFile(path);
  if (!bytes) {
    finishEventData("СБОЙ", InfoCritical);
    return fail(1011);
  }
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
