// Where the companion asks the ENTSO-E Transparency Platform.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::companion {

// The build's address, or `override_base` (the AMPORA_ENTSOE_API_BASE variable) when given. Only https,
// or http to a loopback host, is accepted: the token travels in the query.
[[nodiscard]] Result<std::string> entsoe_api_base(const std::optional<std::string>& override_base);

// Least time between two requests: 160 ms keeps under ENTSO-E's 400 a minute. A service on this machine (a
// test's stand-in) has no such limit and is not paced.
[[nodiscard]] std::chrono::milliseconds request_spacing(std::string_view base);

// How long the day mode waits: for one answer, and for the whole run, after which what is not yet read is
// left out and the capture is written with what came.
struct EntsoeDeadlines {
    std::chrono::seconds request { 30 };
    std::chrono::seconds run { 20 * 60 };
};

// The defaults, each shortened by its variable's whole seconds (AMPORA_ENTSOE_REQUEST_SECONDS and
// AMPORA_ENTSOE_RUN_SECONDS, for tests); a longer or unreadable value is ignored.
[[nodiscard]] EntsoeDeadlines entsoe_deadlines(
    const std::optional<std::string>& request_seconds, const std::optional<std::string>& run_seconds);

// "1 second", "30 seconds", "20 minutes": a deadline as a sentence names it.
[[nodiscard]] std::string duration_words(std::chrono::seconds duration);

}
