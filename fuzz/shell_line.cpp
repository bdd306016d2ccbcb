// The shell-line builder: whatever program and arguments it is handed, a
// line it builds is safe for the device's shell and means exactly them.
#include <fuzzer/FuzzedDataProvider.h>

#include "adb/client.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string program = in.ConsumeRandomLengthString(40);
  std::vector<std::string> args;
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, 6);
  for (size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
    args.push_back(in.ConsumeRandomLengthString(300));
  }
  const auto line = adb::shellCommandLine(program, args);
  if (line.ok()) {
    fuzz::requireSafeShellLine(*line.value, program, args);
  } else {
    fuzz::require(!line.error.empty(), "a refusal without a reason", program);
  }
  return 0;
}
