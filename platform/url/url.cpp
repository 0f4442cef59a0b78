// The URL Standard's state machine, reduced to what telling an address's parts apart needs: the
// scheme, credentials, host and port are read as the standard reads them; path, query and
// fragment are kept as written.
#include "platform/url/url.h"

#include "platform/url/host.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ampora::url {

namespace {

constexpr uint64_t max_input = uint64_t { 1 } << 32;

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool special(std::string_view scheme)
{
    constexpr std::array<std::string_view, 6> names { "ftp", "file", "http", "https", "ws", "wss" };
    return std::ranges::find(names, scheme) != names.end();
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks go from anywhere.
std::string cleaned(std::string_view input)
{
    auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && c0_or_space(input.front()))
        input.remove_prefix(1);
    while (!input.empty() && c0_or_space(input.back()))
        input.remove_suffix(1);
    std::string out;
    out.reserve(input.size());
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

// The scheme before the first ':', or nothing when the text does not start with one.
std::optional<std::string> leading_scheme(std::string_view text)
{
    if (text.empty() || !ascii_alpha(text[0]))
        return std::nullopt;
    size_t i = 1;
    while (i < text.size()
        && (ascii_alpha(text[i]) || ascii_digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    if (i >= text.size() || text[i] != ':')
        return std::nullopt;
    std::string scheme(text.substr(0, i));
    std::ranges::transform(scheme, scheme.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return scheme;
}

Result<std::optional<uint16_t>> parse_port(std::string_view text, std::string_view scheme)
{
    if (text.empty())
        return std::optional<uint16_t>();
    uint32_t port = 0;
    for (char c : text) {
        if (!ascii_digit(c))
            return fail("invalid port number");
        port = port * 10 + static_cast<uint32_t>(c - '0');
        if (port > 65535)
            return fail("invalid port number");
    }
    if (default_port(scheme) == port)
        return std::optional<uint16_t>();
    return std::optional<uint16_t>(static_cast<uint16_t>(port));
}

// Reads "userinfo@host:port" into `url`.
Result<void> parse_authority(std::string_view authority, Url& url)
{
    HostKind kind = special(url.scheme) ? HostKind::Special : HostKind::Opaque;
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view credentials = authority.substr(0, at);
        size_t colon = credentials.find(':');
        url.username = credentials.substr(0, colon);
        if (colon != std::string_view::npos)
            url.password = credentials.substr(colon + 1);
        authority.remove_prefix(at + 1);
        if (authority.empty())
            return fail("empty host");
    }
    // A colon inside brackets belongs to an IPv6 address.
    size_t colon = std::string_view::npos;
    bool bracket = false;
    for (size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[')
            bracket = true;
        else if (authority[i] == ']')
            bracket = false;
        else if (authority[i] == ':' && !bracket) {
            colon = i;
            break;
        }
    }
    std::string_view host = authority.substr(0, colon);
    if (host.empty()) {
        if (kind == HostKind::Special && url.scheme != "file")
            return fail("empty host");
        if (colon != std::string_view::npos)
            return fail("empty host");
        url.host = "";
        return {};
    }
    url.host = TRY(parse_host(host, kind));
    if (url.scheme == "file" && url.host == "localhost")
        url.host = "";
    if (colon != std::string_view::npos)
        url.port = TRY(parse_port(authority.substr(colon + 1), url.scheme));
    return {};
}

}

std::optional<uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

Result<Url> parse(std::string_view input)
{
    if (input.size() >= max_input)
        return fail("URLs more than 4 GB are not supported");
    std::string text = cleaned(input);
    std::optional<std::string> scheme = leading_scheme(text);
    if (!scheme)
        return fail("relative URL without a base");
    Url url;
    url.scheme = std::move(*scheme);
    std::string_view rest = std::string_view(text).substr(url.scheme.size() + 1);
    bool is_special = special(url.scheme);
    auto slash = [&](char c) { return c == '/' || (is_special && c == '\\'); };

    bool authority = false;
    if (is_special && url.scheme != "file") {
        // Special addresses take their host after any run of slashes, even none.
        while (!rest.empty() && slash(rest.front()))
            rest.remove_prefix(1);
        authority = true;
    } else if (rest.size() >= 2 && slash(rest[0]) && slash(rest[1])) {
        rest.remove_prefix(2);
        authority = true;
    } else if (!is_special && !rest.starts_with('/')) {
        url.opaque_path = true;
    }
    if (authority) {
        size_t end = 0;
        while (end < rest.size() && !slash(rest[end]) && rest[end] != '?' && rest[end] != '#')
            ++end;
        TRY(parse_authority(rest.substr(0, end), url));
        rest.remove_prefix(end);
    }
    url.rest = rest;
    return url;
}

}
