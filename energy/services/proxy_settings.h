// Where the data-proxy service is and which curl program asks it: a build setting, overridden for
// tests by the environment at start.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

struct ProxySettings {
    // The service's base URL: https, its path ending in "/api", no trailing slash.
    std::string base;
    std::string curl = "/usr/bin/curl";
};

// The process-wide settings: the build's AMPORA_PROXY_BASE, unless the environment variables
// AMPORA_PROXY_BASE (https, or http to a loopback host) and AMPORA_PROXY_CURL say otherwise.
// Read on first use.
ProxySettings proxy_settings();
// Reads them now: the program does so once at start, so a later change of its environment is not
// seen. Fails when the environment names a base that cannot be used (the build's base stands).
[[nodiscard]] ampora::Result<void> load_proxy_settings();

namespace testing {
// Puts other settings in place for the process and answers the ones they replace.
ProxySettings replace_proxy_settings(ProxySettings settings);
}

// Checks a base URL: https (or http to 127.0.0.1, localhost or [::1] when `loopback_http` is
// allowed), a path ending in "/api", no trailing slash.
enum class LoopbackHttp { Refused, Allowed };
[[nodiscard]] ampora::Result<void> check_proxy_base(std::string_view base, LoopbackHttp loopback_http);
// The part of an address after its scheme, when the scheme is https (or http to a loopback host,
// when allowed) and a host follows.
[[nodiscard]] ampora::Result<std::string_view> check_service_origin(std::string_view base, LoopbackHttp loopback_http);

// "<base>/<path>"
[[nodiscard]] std::string proxy_url(std::string_view path);

}
