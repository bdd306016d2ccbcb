#include "ui/redraw.h"

#include "ui/app.h"
#include "ui/records.h"

namespace vmx {

void installRedrawRequester() {
  setRedrawRequester([] {
    if (uiApp) uiApp->queueUpdateDraw([] {});
  });
}

}  // namespace vmx
