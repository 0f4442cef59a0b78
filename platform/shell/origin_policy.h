// Which Host and Origin headers the loopback transport answers: only its own address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ampora::shell {

struct OriginPolicy {
    uint16_t port;

    // "127.0.0.1:<port>" or "localhost:<port>"; anything else may be a rebound name.
    bool host_allowed(std::string_view host) const
    {
        std::string suffix = ":" + std::to_string(port);
        return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
    }

    // The page's own origin only; "null" (sandboxed frames) and every other site are refused.
    bool origin_allowed(std::string_view origin) const
    {
        std::string suffix = ":" + std::to_string(port);
        return origin == "http://127.0.0.1" + suffix || origin == "http://localhost" + suffix;
    }
};

}
