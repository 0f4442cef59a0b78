// The OpenAI API's base address of this process.
#include "agent/adapters/codex/openai_base.h"

#include "energy/services/proxy_settings.h"

#include <cstdlib>
#include <optional>

namespace pellam_agent::codex {

namespace {

// Settles the API base once per process: the build's value, replaced by the environment's when
// check_openai_api_base accepts it. The base and any refusal sit in one function-local static
// shared by openai_api_base and load_openai_api_base, so whichever is called first fixes both.
struct LoadedOpenAiBase {
    std::string base = AMPORA_OPENAI_API_BASE;
    // Why the environment's base was refused.
    std::optional<std::string> refused;
};

const LoadedOpenAiBase& loaded_openai_base()
{
    static const LoadedOpenAiBase loaded = [] {
        LoadedOpenAiBase made;
        const char* given = std::getenv("AMPORA_OPENAI_API_BASE");
        // A variable that is set but empty counts as unset and is no refusal.
        if (!given || !*given)
            return made;
        if (auto checked = check_openai_api_base(given); checked)
            made.base = given;
        else
            made.refused
                = "AMPORA_OPENAI_API_BASE " + std::string(given) + " cannot be used: " + checked.error().message + ".";
        return made;
    }();
    return loaded;
}

}

ampora::Result<void> check_openai_api_base(std::string_view base)
{
    namespace snapshot = quillon_lib::energy_snapshot;
    std::string_view rest = TRY(snapshot::check_service_origin(base, snapshot::LoopbackHttp::Allowed));
    // The ending alone is not enough: with a host named v1 and no path, the scheme's slashes would
    // already make the base end in "/v1".
    if (rest.find('/') == std::string_view::npos || !base.ends_with("/v1"))
        return ampora::fail("the base's path must end in /v1, with no trailing slash");
    return {};
}

std::string openai_api_base() { return loaded_openai_base().base; }

ampora::Result<void> load_openai_api_base()
{
    if (const auto& refused = loaded_openai_base().refused)
        return ampora::fail(*refused);
    return {};
}

}
