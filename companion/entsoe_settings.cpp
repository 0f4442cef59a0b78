// The ENTSO-E address: the build setting, or the environment's for tests.
#include "companion/entsoe_settings.h"

#include <array>
#include <string_view>

namespace ampora::companion {

namespace {

bool is_loopback_http(std::string_view base)
{
    constexpr std::array<std::string_view, 3> hosts { "http://127.0.0.1", "http://localhost", "http://[::1]" };
    for (const auto host : hosts) {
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
    while (base.ends_with('/')) {
        base.pop_back();
    }
    if (!(base.starts_with("https://") && base.size() > 8) && !is_loopback_http(base)) {
        return fail("The ENTSO-E address must be https (or http to this machine): " + base, ErrorKind::InvalidInput);
    }
    return base;
}

}
