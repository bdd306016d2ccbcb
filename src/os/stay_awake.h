// Keeping the computer awake while the car is worked on: a removal takes
// minutes while the user only watches, and a laptop that sleeps meanwhile
// drops USB and leaves the car half done.
#pragma once

#include <memory>

namespace os {

// The system asked not to sleep, until this is dropped. Empty when there
// was no way to ask; a helper the system then turns away holds nothing
// either. Neither is a failure: the run goes on as it would have anyway.
// Whatever the way out of the process, the request ends with it.
class AwakeRequest {
 public:
  // What each system holds while the request lasts.
  class Hold {
   public:
    virtual ~Hold() = default;
  };

  AwakeRequest() = default;
  explicit AwakeRequest(std::unique_ptr<Hold> hold) : hold_(std::move(hold)) {}

  bool held() const { return hold_ != nullptr; }
  void release() { hold_.reset(); }

 private:
  std::unique_ptr<Hold> hold_;
};

// Asks the system not to sleep. Drop the request on the thread that made it:
// Windows keeps it per thread.
AwakeRequest stayAwake();

}  // namespace os
