// Where the companion asks the ENTSO-E Transparency Platform.
#pragma once

#include "platform/error.h"

#include <optional>
#include <string>

namespace ampora::companion {

// The build's address, or `override_base` (the AMPORA_ENTSOE_API_BASE variable) when given. Only https,
// or http to a loopback host, is accepted: the token travels in the query.
[[nodiscard]] Result<std::string> entsoe_api_base(const std::optional<std::string>& override_base);

}
