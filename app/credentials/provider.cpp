// Provider names and environment keys.
#include "app/credentials/provider.h"

#include "app/accepted_key.h"
#include "app/startup_secrets.h"

#include <cstdlib>

namespace quillon_lib::credentials {

namespace {

struct ProviderNames {
    std::string_view json;
    std::string_view variable;
};

constexpr std::array<ProviderNames, provider_count> names { {
    { "agsi", "AGSI_API_KEY" },
    { "alsi", "ALSI_API_KEY" },
    { "entsoe", "ENTSOE_API_KEY" },
    { "zenthal", "ZENTHAL_API_KEY" },
    { "fingrid", "FINGRID_API_KEY" },
    { "anthropic", "ANTHROPIC_API_KEY" },
    { "openai", "OPENAI_API_KEY" },
    { "netzClientId", "NETZTRANSPARENZ_CLIENT_ID" },
    { "netzClientSecret", "NETZTRANSPARENZ_CLIENT_SECRET" },
} };

constexpr std::array<commands::Variant<Provider>, provider_count> variants { {
    { names[0].json, Provider::Agsi },
    { names[1].json, Provider::Alsi },
    { names[2].json, Provider::Entsoe },
    { names[3].json, Provider::Zenthal },
    { names[4].json, Provider::Fingrid },
    { names[5].json, Provider::Anthropic },
    { names[6].json, Provider::Openai },
    { names[7].json, Provider::NetzClientId },
    { names[8].json, Provider::NetzClientSecret },
} };

std::optional<Secret> copy_of(const std::optional<std::string>& snapshot)
{
    if (!snapshot)
        return std::nullopt;
    return Secret(*snapshot);
}

}

std::string_view json_name(Provider provider) { return names[index_of(provider)].json; }

std::string_view variable_name(Provider provider) { return names[index_of(provider)].variable; }

std::optional<Provider> provider_named(std::string_view json)
{
    for (auto& variant : variants) {
        if (variant.text == json)
            return variant.value;
    }
    return std::nullopt;
}

std::span<const commands::Variant<Provider>> provider_variants() { return variants; }

std::optional<Secret> environment_key(Provider provider)
{
    switch (provider) {
    case Provider::Zenthal:
        return copy_of(zenthal_environment_key());
    case Provider::NetzClientId:
        return copy_of(netz_environment_keys().first);
    case Provider::NetzClientSecret:
        return copy_of(netz_environment_keys().second);
    default:
        break;
    }
    const char* value = std::getenv(std::string(variable_name(provider)).c_str());
    if (!value || !accepted_key_text(value))
        return std::nullopt;
    return Secret(value);
}

}
