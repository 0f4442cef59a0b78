// One HTTP GET for the update facility (libcurl, blocking), bounded in time and size so a silent
// or endless server can never hold a check forever.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ampora::update {

struct HttpLimits {
    std::chrono::milliseconds connect_timeout { std::chrono::seconds(30) };
    // The whole request, from connecting to the last byte of the body.
    std::chrono::milliseconds total_timeout { std::chrono::seconds(60) };
    uint64_t max_bytes = 1024 * 1024;
};

struct HttpRequest {
    std::string url;
    std::string accept;
    std::string user_agent;
    HttpLimits limits;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Follows up to five redirects, to https addresses only. Transport failures, time-outs and
// bodies over the limit are errors; any status is a response.
[[nodiscard]] Result<HttpResponse> http_get(const HttpRequest& request);

// "404 Not Found": the code and its standard reason phrase.
[[nodiscard]] std::string status_text(long status);

}
