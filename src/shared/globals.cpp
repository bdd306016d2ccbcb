#include "shared/globals.h"

namespace vmx {

int64_t gError = 0;
std::string HostOS;
std::string tmpDirPath;
std::shared_ptr<adb::Client> adbClient;
std::string f_sid;
std::string r_sid;
std::string VIN;
bool isRestyle = false;
bool isRestWithoutRear = false;
std::string masterSign;

void resetRunState() {
  gError = 0;
  HostOS.clear();
  tmpDirPath.clear();
  adbClient.reset();
  f_sid.clear();
  r_sid.clear();
  VIN.clear();
  isRestyle = false;
  isRestWithoutRear = false;
  masterSign.clear();
}

}  // namespace vmx
