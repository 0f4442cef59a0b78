// The address of one country's public generation record for one UTC day.
#pragma once

#include "platform/error.h"
#include "platform/time/clock.h"

#include <string>
#include <string_view>

namespace quillon_lib::generation_context {

// The public power-generation service's address for the day (checked first: well formed and not
// after today) and a two-letter lower-case country other than "eu".
[[nodiscard]] ampora::Result<std::string> url(
    std::string_view country, std::string_view day, const ampora::Clock& clock = ampora::Clock::system());

}
