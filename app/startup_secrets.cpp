// Start-up secrets.
#include "app/startup_secrets.h"

#include "agent/programs/child_env.h"
#include "app/accepted_key.h"
#include "app/credentials/provider.h"
#include "platform/process/initial_environment.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quillon_lib::credentials {

namespace {

// Written once on the main thread before other threads exist; read without locks afterwards.
std::optional<std::string> zenthal_snapshot;
// The client id is first and the client secret second; either may be empty alone.
std::pair<std::optional<std::string>, std::optional<std::string>> netz_snapshot;
// Each flag is set after its snapshot is filled, and the getters test it before they hand the
// snapshot out.
std::atomic<bool> zenthal_ready { false };
std::atomic<bool> netz_ready { false };

std::optional<std::string> take_or_stop(const char* name)
{
    // Success covers an unset or refused variable as well; a failed removal is the one error.
    auto taken = take_environment_secret(name);
    if (!taken) {
        std::fprintf(
            stderr, "failed to remove environment variable `\"%s\"`: %s\n", name, taken.error().message.c_str());
        std::fflush(stderr);
        // Leaves at once, without running destructors or exit handlers.
        std::_Exit(101);
    }
    return std::move(*taken);
}

}

ampora::Result<std::optional<std::string>> take_environment_secret(const char* name)
{
    std::optional<std::string> value;
    // The value is copied before unsetenv, because the pointer from getenv must not be used once
    // the variable is gone.
    if (const char* raw = std::getenv(name); raw && accepted_key_text(raw))
        value = std::string(raw);
    // Removing a variable that was not set counts as success, so an unset name gives an empty
    // optional and no error.
    if (::unsetenv(name) != 0)
        return ampora::fail_os();
    return value;
}

bool is_secret_variable(std::string_view name)
{
    using namespace pellam_agent::process;
    // Compares against the variable name of each provider in all_providers; the two tests below
    // add the names that agent programs use.
    auto named = [name](Provider provider) { return variable_name(provider) == name; };
    return std::ranges::any_of(all_providers, named) || is_provider_variable(name)
        || std::ranges::find(codex_pass_through, name) != codex_pass_through.end();
}

void initialise_startup_secrets()
{
    // A failed wipe leaves the block as the kernel started it; that is no reason to refuse to start.
    if (auto wiped = ampora::process::wipe_secrets_from_initial_environment(is_secret_variable); !wiped) {
        std::fprintf(
            stderr, "could not clear the secrets from the start-up environment: %s\n", wiped.error().message.c_str());
        std::fflush(stderr);
    }
    // The flag makes a second call harmless: the variable is already gone by then, and taking it
    // again would replace the stored key with nothing.
    if (!zenthal_ready.load()) {
        zenthal_snapshot = take_or_stop("ZENTHAL_API_KEY");
        zenthal_ready = true;
    }
    if (!netz_ready.load()) {
        // Both variables are taken before the pair is stored, so a refused id does not leave the
        // secret behind in the environment.
        auto id = take_or_stop("NETZTRANSPARENZ_CLIENT_ID");
        auto secret = take_or_stop("NETZTRANSPARENZ_CLIENT_SECRET");
        netz_snapshot = { std::move(id), std::move(secret) };
        netz_ready = true;
    }
}

const std::optional<std::string>& zenthal_environment_key()
{
    // An empty static gives the returned reference something lasting to point to before
    // initialisation.
    static const std::optional<std::string> none;
    return zenthal_ready.load() ? zenthal_snapshot : none;
}

const std::pair<std::optional<std::string>, std::optional<std::string>>& netz_environment_keys()
{
    static const std::pair<std::optional<std::string>, std::optional<std::string>> none;
    return netz_ready.load() ? netz_snapshot : none;
}

}
