// Provider names and environment keys.
#include "app/credentials/provider.h"

#include "app/accepted_key.h"
#include "app/startup_secrets.h"
#include "platform/process/filtered_environment.h"

#include <cstdlib>

namespace quillon_lib::credentials {

namespace {

struct ProviderNames {
    std::string_view json;
    std::string_view variable;
};

// The key variables lead the children's list of secret variables, in the providers' order.
using ampora::process::secret_variables;
// Rows must stand in the order of Provider, because index_of picks the row directly:
// Provider::Entsoe is 2 and reads row 2. A swapped row would give one provider's key under
// another's name.
constexpr std::array<ProviderNames, provider_count> names { {
    { "agsi", secret_variables[0] },
    { "alsi", secret_variables[1] },
    { "entsoe", secret_variables[2] },
    { "zenthal", secret_variables[3] },
    { "fingrid", secret_variables[4] },
    { "anthropic", secret_variables[5] },
    { "openai", secret_variables[6] },
    { "netzClientId", secret_variables[7] },
    { "netzClientSecret", secret_variables[8] },
} };

// The texts come from `names`, so the argument decoder and the grouped item share one spelling.
// The enum value beside each must match its row number.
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

// Exact, case-sensitive match: "agsi" finds Provider::Agsi, while "AGSI" finds nothing.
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
    // These three come from start-up snapshots, so a later change of the process environment does
    // not affect them.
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
    // getenv needs NUL-terminated text, which a string_view does not promise, hence the temporary
    // string.
    const char* value = std::getenv(std::string(variable_name(provider)).c_str());
    // The null test must come first, as an unset variable yields a null pointer. Unacceptable text
    // counts as no key.
    if (!value || !accepted_key_text(value))
        return std::nullopt;
    return Secret(value);
}

}
