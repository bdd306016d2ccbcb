#include "removal/removal_pass.h"

#include <cstdint>

#include "adb/client.h"
#include "removal/cross_check.h"
#include "removal/package_name.h"
#include "removal/pm_replies.h"
#include "removal/process_with_installation.h"
#include "removal/signature_rule.h"
#include "shared/globals.h"
#include "ui/records.h"
#include "vehicle/device_check.h"

namespace vmx {
namespace {
struct PassState {
  const Inventory& inv;
  RemovalTally& tally;
  int process_pack = 0;
  uint64_t progess = 0;

  void reopenPass() const {
    addEventData("Работа с пакетами", progess, 100, InfoScaleType_percent);
  }

  void warn(const std::string& message) const {
    addEventData(message, 0, 100, InfoScaleType_secondsticker);
    finishEventData("WARN", InfoWaring);
    reopenPass();
  }

  void counted(int c) {
    changeInfoData("Обработано", std::to_string(c), InfoNormal);
    progess = static_cast<uint64_t>(c) * 100 / static_cast<uint64_t>(inv.total_pack);
    progessEventData(progess);
  }
};

// `shown` is the package's name made fit to show (displayableName).
std::string pollTitle(size_t i, size_t n, const std::string& shown) {
  return "Опрос приложения (" + std::to_string(i) + "/" + std::to_string(n) + ")[" + shown + "]";
}

const char* signatureWarning(SignatureFailure f) {
  switch (f) {
    case SignatureFailure::listMissing:
      return " - сигнатура не найдена(p2)";
    case SignatureFailure::lengthWrong:
      return " - сигнатура не найдена(p3)";
    default:
      return " - сигнатура не найдена";
  }
}

// One package of one screen: 0 to go on, or the operation's failure result.
int handlePackage(PassState& st, const ECUandUserAddr& screen, size_t i, size_t n,
                  const std::string& name) {
  // Names from the car are shown through the display filter, valid ones too.
  const std::string shown = displayableName(name);
  if (!isValidPackageName(name)) {
    // Never put such a name on a device command line; it counts as processed.
    ++st.process_pack;
    st.warn(pollTitle(i, n, shown) + " - недопустимое имя пакета, пропущен");
    return 0;
  }

  adb::Result<std::string> dump = adbClient->shell(screen.sid, "dumpsys", {"package", name});
  if (!dump.ok()) {
    addEventData(pollTitle(i, n, shown), 0, 100, InfoScaleType_secondsticker);
    finishEventData("СБОЙ", InfoError);
    gError = 10005;
    return kTransportFailed;
  }
  const int c = ++st.process_pack;

  SignatureReading sig = readSignature(*dump.value);
  if (!sig.ok()) {
    st.warn(pollTitle(i, n, shown) + signatureWarning(sig.failure));
    return 0;
  }

  switch (crossCheck(name, sig.signature, masterSign)) {
    case Verdict::supportMismatch:
      addEventData(pollTitle(i, n, shown) + " - сбой кросc-проверки", 0, 100,
                   InfoScaleType_secondsticker);
      finishEventData("СБОЙ", InfoError);
      gError = 10009;
      return kSupportSignedOtherwise;
    case Verdict::remove: {
      addEventData("Удаление пакета: " + shown + " с " + screenWord(screen.letter) + " экрана ", 0,
                   100, InfoScaleType_percent);
      adb::Result<std::string> reply = adbClient->shell(
          screen.sid, "pm", {"uninstall", "--user", std::to_string(screen.uid), name});
      if (!reply.ok()) {
        addEventData("Удаление приложения [" + shown + "]", 0, 100, InfoScaleType_secondsticker);
        finishEventData("СБОЙ", InfoError);
        gError = 10005;
        return kTransportFailed;
      }
      if (uninstallSucceeded(*reply.value)) {
        finishEventData("OK", InfoNormal);
      } else {
        // The car kept it: say so rather than report a removal that did not happen.
        finishEventData("WARN", InfoWaring);
        ++st.tally.notRemoved;
      }
      st.reopenPass();
      break;
    }
    case Verdict::keep:
      break;
  }
  st.counted(c);
  return 0;
}
}  // namespace

int runRemovalPass(const Inventory& inv, RemovalTally& tally) {
  PassState st{inv, tally};
  addEventData("Работа с пакетами", 0, 100, InfoScaleType_percent);

  for (size_t s = inv.addrs.size(); s-- > 0;) {
    const ECUandUserAddr& screen = inv.addrs[s];
    if (int rc = requireOnline(screen.sid, 10003, 10004)) return rc;
    const std::vector<std::string>& list = inv.packageList.at(s);
    for (size_t i = 0; i < list.size(); ++i) {
      if (int rc = handlePackage(st, screen, i, list.size(), list[i])) return rc;
    }
  }

  finishEventData("OK", InfoNormal);
  return 0;
}

}  // namespace vmx
