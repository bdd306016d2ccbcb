// Where a redirect leads: its Location read against the address that
// answered with it (an absolute address, one without a scheme, a path from
// the root, or one relative to the answering address's folder).
#pragma once

#include <string>

namespace https::detail {

std::string redirectTarget(const std::string& from, const std::string& location);

}  // namespace https::detail
