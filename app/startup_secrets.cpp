// Start-up secrets.
#include "app/startup_secrets.h"

#include "app/accepted_key.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quillon_lib::credentials {

namespace {

// Written once on the main thread before other threads exist; read without locks afterwards.
std::optional<std::string> zenthal_snapshot;
std::pair<std::optional<std::string>, std::optional<std::string>> netz_snapshot;
std::atomic<bool> zenthal_ready { false };
std::atomic<bool> netz_ready { false };

std::optional<std::string> take_or_stop(const char* name)
{
    auto taken = take_environment_secret(name);
    if (!taken) {
        std::fprintf(
            stderr, "failed to remove environment variable `\"%s\"`: %s\n", name, taken.error().message.c_str());
        std::fflush(stderr);
        std::_Exit(101);
    }
    return std::move(*taken);
}

}

ampora::Result<std::optional<std::string>> take_environment_secret(const char* name)
{
    std::optional<std::string> value;
    if (const char* raw = std::getenv(name); raw && accepted_key_text(raw))
        value = std::string(raw);
    if (::unsetenv(name) != 0)
        return ampora::fail_os();
    return value;
}

void initialise_startup_secrets()
{
    if (!zenthal_ready.load()) {
        zenthal_snapshot = take_or_stop("ZENTHAL_API_KEY");
        zenthal_ready = true;
    }
    if (!netz_ready.load()) {
        auto id = take_or_stop("NETZTRANSPARENZ_CLIENT_ID");
        auto secret = take_or_stop("NETZTRANSPARENZ_CLIENT_SECRET");
        netz_snapshot = { std::move(id), std::move(secret) };
        netz_ready = true;
    }
}

const std::optional<std::string>& zenthal_environment_key()
{
    static const std::optional<std::string> none;
    return zenthal_ready.load() ? zenthal_snapshot : none;
}

const std::pair<std::optional<std::string>, std::optional<std::string>>& netz_environment_keys()
{
    static const std::pair<std::optional<std::string>, std::optional<std::string>> none;
    return netz_ready.load() ? netz_snapshot : none;
}

}
