// The system DLLs that Windows does not keep on its known list, loaded from
// System32 alone: a DLL of that name left beside the executable (a
// downloads folder) is never loaded, neither before main nor later. The
// executable imports none of them; every call goes through these tables.
#pragma once

// The IP helper's tables need Winsock's types, which come before windows.h.
#include <windows.h>
#include <winsock2.h>
// After windows.h, whose types they use.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <winhttp.h>

namespace os::win {

#define VMX_WINHTTP_ENTRIES(X) \
  X(WinHttpCloseHandle)        \
  X(WinHttpConnect)            \
  X(WinHttpCrackUrl)           \
  X(WinHttpOpen)               \
  X(WinHttpOpenRequest)        \
  X(WinHttpQueryDataAvailable) \
  X(WinHttpQueryHeaders)       \
  X(WinHttpReadData)           \
  X(WinHttpReceiveResponse)    \
  X(WinHttpSendRequest)        \
  X(WinHttpSetOption)          \
  X(WinHttpSetTimeouts)

#define VMX_BCRYPT_ENTRIES(X)    \
  X(BCryptCreateHash)            \
  X(BCryptDestroyHash)           \
  X(BCryptDestroyKey)            \
  X(BCryptFinishHash)            \
  X(BCryptGenRandom)             \
  X(BCryptGetProperty)           \
  X(BCryptHashData)              \
  X(BCryptImportKeyPair)         \
  X(BCryptOpenAlgorithmProvider) \
  X(BCryptVerifySignature)

#define VMX_IPHLPAPI_ENTRIES(X) X(GetExtendedTcpTable)

#define VMX_SYSTEM_ENTRY(name) decltype(&::name) name = nullptr;
struct WinHttp {
  VMX_WINHTTP_ENTRIES(VMX_SYSTEM_ENTRY)
};
struct BCrypt {
  VMX_BCRYPT_ENTRIES(VMX_SYSTEM_ENTRY)
};
struct IpHelper {
  VMX_IPHLPAPI_ENTRIES(VMX_SYSTEM_ENTRY)
};
#undef VMX_SYSTEM_ENTRY

// Loaded on first use and kept for the life of the process; null when the
// DLL or one of its entries is missing (the caller reports its step failed).
const WinHttp* winHttp();
const BCrypt* bcrypt();
const IpHelper* ipHelper();

}  // namespace os::win
