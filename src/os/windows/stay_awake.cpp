// Windows keeps a thread's request that the system stay in the working state
// until that same thread clears it; being the thread's, it goes with the
// thread and the process.
#include <windows.h>

#include "os/stay_awake.h"

namespace os {
namespace {

class ExecutionStateHold final : public AwakeRequest::Hold {
 public:
  ~ExecutionStateHold() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

}  // namespace

AwakeRequest stayAwake() {
  if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0) return {};
  return AwakeRequest(std::make_unique<ExecutionStateHold>());
}

}  // namespace os
