// The host part of a URL: domains through UTS 46, IPv4 in all its old forms, IPv6.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace ampora::url {

enum class HostKind {
    // The host of http, https, ws, wss, ftp and file addresses: a domain or an IP address.
    Special,
    // Any other scheme's host, kept as written apart from forbidden characters.
    Opaque,
};

// The serialised host of the text between the authority's "@" and port, still percent-encoded.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, HostKind kind);

}
