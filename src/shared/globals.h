// State of one run, shared by the subsystems. Each value has one writer
// (named beside it) and is written before any other task reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace adb {
class Client;
}

namespace vmx {

// The run's error code; 0 until an operation fails. Workflow task only.
extern int64_t gError;

// Host label, set once by getCurrentHostOS.
extern std::string HostOS;

// Workspace path ending in "/", set once by CheckWritePermission.
extern std::string tmpDirPath;

// Client of the program's own ADB server, set once by ADBStart. A shared
// pointer so that this library needs no knowledge of the client's type.
extern std::shared_ptr<adb::Client> adbClient;

// Serials of the front and rear devices, set by WaitForTelematics.
extern std::string f_sid;
extern std::string r_sid;

// Car identity, set by GetCarVINNumer and GetCarECUType.
extern std::string VIN;
extern bool isRestyle;
extern bool isRestWithoutRear;

// The store app's signature text, set once by the inventory.
extern std::string masterSign;

// Puts every value back to its start state (tests run many "runs" in one process).
void resetRunState();

}  // namespace vmx
