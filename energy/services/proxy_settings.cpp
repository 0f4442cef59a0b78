// The data-proxy settings of this process.
#include "energy/services/proxy_settings.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#ifndef AMPORA_PROXY_BASE
#define AMPORA_PROXY_BASE "https://data-proxy.invalid/api"
#endif

namespace quillon_lib::energy_snapshot {

namespace {

struct LoadedProxySettings {
    ProxySettings settings;
    // Why the environment's base was refused; the build's base stands then.
    std::optional<std::string> refused;
};

LoadedProxySettings settings_from_environment()
{
    LoadedProxySettings loaded { { AMPORA_PROXY_BASE }, std::nullopt };
    if (const char* base = std::getenv("AMPORA_PROXY_BASE"); base && *base) {
        if (auto checked = check_proxy_base(base, LoopbackHttp::Allowed); checked)
            loaded.settings.base = base;
        else
            loaded.refused
                = "AMPORA_PROXY_BASE " + std::string(base) + " cannot be used: " + checked.error().message + ".";
    }
    if (const char* curl = std::getenv("AMPORA_PROXY_CURL"); curl && *curl)
        loaded.settings.curl = curl;
    return loaded;
}

}

ampora::Result<std::string_view> check_service_origin(std::string_view base, LoopbackHttp loopback_http)
{
    std::string_view rest;
    if (base.starts_with("https://")) {
        rest = base.substr(8);
    } else if (base.starts_with("http://") && loopback_http == LoopbackHttp::Allowed) {
        rest = base.substr(7);
        std::string_view host = rest.substr(0, rest.find('/'));
        if (host.starts_with("[::1]"))
            host = "[::1]";
        else
            host = host.substr(0, host.find(':'));
        if (host != "127.0.0.1" && host != "localhost" && host != "[::1]")
            return ampora::fail("a plain http base must name a loopback host");
    } else {
        return ampora::fail("the base must be an https address");
    }
    if (rest.empty() || rest.front() == '/')
        return ampora::fail("the base must name a host");
    return rest;
}

ampora::Result<void> check_proxy_base(std::string_view base, LoopbackHttp loopback_http)
{
    std::string_view rest = TRY(check_service_origin(base, loopback_http));
    if (rest.find('/') == std::string_view::npos)
        return ampora::fail("the base must name a host and a path ending in /api");
    if (!base.ends_with("/api"))
        return ampora::fail("the base's path must end in /api, with no trailing slash");
    return {};
}

namespace {

std::mutex proxy_settings_mutex;

LoadedProxySettings& current_proxy_settings()
{
    static LoadedProxySettings loaded = settings_from_environment();
    return loaded;
}

}

ProxySettings proxy_settings()
{
    std::lock_guard lock(proxy_settings_mutex);
    return current_proxy_settings().settings;
}

ampora::Result<void> load_proxy_settings()
{
    std::lock_guard lock(proxy_settings_mutex);
    if (const auto& refused = current_proxy_settings().refused)
        return ampora::fail(*refused);
    return {};
}

ProxySettings testing::replace_proxy_settings(ProxySettings settings)
{
    std::lock_guard lock(proxy_settings_mutex);
    return std::exchange(current_proxy_settings().settings, std::move(settings));
}

std::string proxy_url(std::string_view path)
{
    std::string url = proxy_settings().base;
    url += '/';
    url += path;
    return url;
}

}
