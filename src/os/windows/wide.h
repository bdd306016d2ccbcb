// UTF-8 at the seam, UTF-16 towards the system: every path and text that
// crosses into a Win32 call goes through these.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace os::win {

// Invalid UTF-8 becomes U+FFFD rather than failing: a path that cannot be
// converted then simply names nothing.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// "what: <system message> (code)" for a Win32 or Winsock error code.
std::string errorText(const std::string& what, DWORD code);

// Owns a kernel handle; both null and INVALID_HANDLE_VALUE mean none.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.release();
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace os::win
