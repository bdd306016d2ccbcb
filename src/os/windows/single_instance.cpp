// Windows: a named mutex in the session's own namespace, its name holding
// the user's SID. The system destroys it with the last handle, which the
// process holds until it ends, however it ends.
#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "os/single_instance.h"
#include "os/windows/wide.h"

namespace os {
namespace {

class MutexHold final : public InstanceClaim::Hold {
 public:
  explicit MutexHold(win::Handle mutex) : mutex_(std::move(mutex)) {}

 private:
  win::Handle mutex_;
};

// The current user's SID as text; empty when it cannot be read.
std::wstring userSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const win::Handle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
    return {};
  }
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

}  // namespace

InstanceClaim claimSingleInstance() {
  const std::wstring sid = userSid();
  if (sid.empty()) return InstanceClaim(InstanceClaim::State::unknown);
  const std::wstring name = L"Local\\vmxuninstaller-" + sid;
  win::Handle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  if (mutex.valid() && error == ERROR_ALREADY_EXISTS) {
    return InstanceClaim(InstanceClaim::State::another);
  }
  // Made by this user's copy that runs elevated: the running copy's, which
  // this one may not open.
  if (!mutex.valid()) {
    return InstanceClaim(error == ERROR_ACCESS_DENIED ? InstanceClaim::State::another
                                                      : InstanceClaim::State::unknown);
  }
  return InstanceClaim(InstanceClaim::State::sole, std::make_unique<MutexHold>(std::move(mutex)));
}

}  // namespace os
