// Which proxy a WinHTTP session uses. WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
// (Windows 8.1 and later) takes the proxy set in Windows' settings, its
// automatic detection and script included; older systems refuse that access
// type with ERROR_INVALID_PARAMETER and are left the machine's own WinHTTP
// proxy (WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, set with netsh).
#pragma once

#include <windows.h>

#include <optional>

namespace https::detail {

// The access type to try after `tried` failed with `error`; none when the
// failure is not the refusal of an access type the system does not know.
std::optional<DWORD> fallbackAccessType(DWORD tried, DWORD error);

}  // namespace https::detail
