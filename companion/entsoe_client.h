// Requests to the ENTSO-E Transparency Platform over libcurl: paced, capped, and never showing the token.
#pragma once

#include "platform/error.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ampora::companion {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

struct EntsoeClientOptions {
    std::string base;
    std::string token;
    // The longest one request may take, slow answers included.
    std::chrono::seconds request_deadline { 30 };
    // When the whole run must be over: no request starts after it, and none runs past it.
    std::optional<std::chrono::steady_clock::time_point> run_ends;
    // The run's length, as the sentence for what it cut short names it.
    std::chrono::seconds run_length { 0 };
    // Least time between two requests (request_spacing).
    std::chrono::milliseconds spacing { 160 };
    // Set from elsewhere to stop the request under way.
    const std::atomic<bool>* stop = nullptr;
    // Called about once a second while a request waits, so that a caller can show it is alive.
    std::function<void()> waiting;
};

// What a request that the run's deadline cut short, or never let start, fails with.
[[nodiscard]] std::string run_deadline_sentence(std::chrono::seconds run_length);

class EntsoeClient {
public:
    explicit EntsoeClient(EntsoeClientOptions options);

    // The answer's body; a failure is one sentence for the person, without the token.
    [[nodiscard]] Result<std::string> get(const QueryParameters& query);

private:
    EntsoeClientOptions m_options;
    std::chrono::steady_clock::time_point m_last_request {};
};

}
