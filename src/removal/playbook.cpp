#include "removal/playbook.h"

#include "os/single_instance.h"
#include "os/stay_awake.h"
#include "removal/playbook_stages.h"
#include "ui/banners.h"
#include "ui/records.h"

namespace vmx {
namespace {

// Another copy of the user's would unpack over this one's tools and use its
// ADB server: it says so before it touches either, and its banner leaves
// both alone. The claim lasts as long as the process.
bool isTheOnlyCopy() {
  static const os::InstanceClaim claim = os::claimSingleInstance();
  if (claim.state() != os::InstanceClaim::State::another) return true;
  ShowNoticeBanner("Программа уже запущена. Закройте её другое окно и запустите снова.",
                   InfoWaring);
  return false;
}

}  // namespace

void installMainPlayBook() {
  if (!isTheOnlyCopy()) return;
  if (!runPreparationStages()) return;
  // From the user's yes until the closing banner is up, the computer must
  // not sleep: that would drop the car's USB and leave the removal half
  // done. Asked and dropped on this one thread, as Windows needs; the other
  // ways out (Ctrl+C, the process killed) end the request with the process.
  os::AwakeRequest awake = os::stayAwake();
  runVehicleStages();
  awake.release();
}

}  // namespace vmx
