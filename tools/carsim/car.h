// The car's behaviour: answers to host services and to shell lines on a
// device, and the changes that removal and enable commands make.
#pragma once

#include <string>

#include "scenario.h"

namespace carsim {

struct Reply {
  bool fail = false;       // FAIL + text as its message
  std::string payload;     // bytes after OKAY (length prefix included where one belongs)
  bool transport = false;  // the connection now talks to `serial`
  std::string serial;
  bool stream = false;  // payload is shell output: written in pieces, then close
  bool kill = false;    // the server quits after this reply
};

class Car {
 public:
  explicit Car(Scenario scenario);

  Reply host(const std::string& request);
  Reply onDevice(const std::string& serial, const std::string& request);

  // Whether the packages changed since the last call.
  bool takeChanged();
  std::string stateJson(int port) const;
  const Scenario& scenario() const { return s_; }

 private:
  Device* find(const std::string& serial);
  // The state a device shows now, without using up a get-state query.
  std::string currentState(const Device& d) const;
  // One get-state query (or one device list) of `d` used up.
  static void advance(Device& d, bool query);
  std::string deviceList(bool longForm);
  Reply getState(const std::string& serial);
  Reply transport(const std::string& serial, bool withId);
  Reply transportAny(bool usbOnly, bool withId);
  std::string shell(Device& d, const std::string& line);

  Scenario s_;
  long listsServed_ = 0;
  bool changed_ = true;
};

// Android-shaped replies, pure (exposed for tests).
std::string hex4(size_t n);
std::string userListText(const Device& d);
std::string packageListText(const Device& d, int user);
std::string packageDumpText(const Device& d, const Package& p);

}  // namespace carsim
