// Absolute URLs read after the WHATWG URL Standard, far enough to tell their parts apart.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::url {

struct Url {
    // Lower-case, without the colon.
    std::string scheme;
    std::string username;
    std::string password;
    // The serialised host (a lower-case ASCII domain, dotted IPv4 or bracketed IPv6); none for an
    // address with an opaque path such as "mailto:x".
    std::optional<std::string> host;
    // None when absent or the scheme's default.
    std::optional<uint16_t> port;
    // Everything after the host: path, query and fragment, as written.
    std::string rest;
    bool opaque_path = false;
};

// Reads `input` as an absolute URL. Failures answer the standard's short texts: "relative URL
// without a base", "empty host", "invalid port number", "invalid IPv4 address", "invalid IPv6
// address", "invalid domain character", "invalid international domain name".
[[nodiscard]] Result<Url> parse(std::string_view input);

// The scheme's default port, or nothing for a scheme without one.
[[nodiscard]] std::optional<uint16_t> default_port(std::string_view scheme);

}
