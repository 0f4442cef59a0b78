// The ENTSO-E address: the build setting, or the environment's for tests.
#include "companion/entsoe_settings.h"

#include <array>
#include <charconv>
#include <string_view>

namespace ampora::companion {

namespace {

bool is_loopback_http(std::string_view base)
{
    constexpr std::array<std::string_view, 3> hosts { "http://127.0.0.1", "http://localhost", "http://[::1]" };
    for (const auto host : hosts) {
        // A host matches only when the text ends there or goes on with ':' or '/', so a port or a
        // path may follow, while a longer name that merely begins with "localhost" does not match.
        if (base.starts_with(host)
            && (base.size() == host.size() || base[host.size()] == ':' || base[host.size()] == '/')) {
            return true;
        }
    }
    return false;
}

}

Result<std::string> entsoe_api_base(const std::optional<std::string>& override_base)
{
    std::string base = override_base.value_or(AMPORA_ENTSOE_API_BASE);
    // Runs before the check, so a scheme with no host shrinks to "https:" and is refused, and an
    // accepted address is returned without a trailing slash.
    while (base.ends_with('/')) {
        base.pop_back();
    }
    if (!(base.starts_with("https://") && base.size() > 8) && !is_loopback_http(base)) {
        return fail("The ENTSO-E address must be https (or http to this machine): " + base, ErrorKind::InvalidInput);
    }
    return base;
}

std::chrono::milliseconds request_spacing(std::string_view base)
{
    return is_loopback_http(base) ? std::chrono::milliseconds(0) : std::chrono::milliseconds(160);
}

namespace {

std::chrono::seconds shortened(std::chrono::seconds standard, const std::optional<std::string>& text)
{
    if (!text) {
        return standard;
    }
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    // The number must take up the whole text and lie from 1 to the default. With a default of 30,
    // "12" gives 12 seconds, while "45", "0", "12s" and an empty text all keep 30.
    if (error != std::errc() || end != text->data() + text->size() || seconds < 1 || seconds > standard.count()) {
        return standard;
    }
    return std::chrono::seconds(seconds);
}

}

EntsoeDeadlines entsoe_deadlines(
    const std::optional<std::string>& request_seconds, const std::optional<std::string>& run_seconds)
{
    const EntsoeDeadlines standard;
    return { .request = shortened(standard.request, request_seconds), .run = shortened(standard.run, run_seconds) };
}

std::string duration_words(std::chrono::seconds duration)
{
    const auto count = duration.count();
    // Only whole minutes are named as minutes: 120 gives "2 minutes", but 90 stays "90 seconds".
    if (count >= 60 && count % 60 == 0) {
        return std::to_string(count / 60) + (count == 60 ? " minute" : " minutes");
    }
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

}
