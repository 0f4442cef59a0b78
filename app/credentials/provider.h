// The owners of provider keys, their environment variables, and the keys the environment gives.
#pragma once

#include "app/arguments.h"
#include "platform/keychain/secret.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillon_lib::credentials {

using ampora::keychain::Secret;

// The order is fixed: the index is the bit of the grouped item's mask, the order of keys inside
// that item and the order of the status rows.
enum class Provider : uint8_t {
    Agsi,
    Alsi,
    Entsoe,
    Zenthal,
    Fingrid,
    Anthropic,
    Openai,
    NetzClientId,
    NetzClientSecret,
};

inline constexpr size_t provider_count = 9;

inline constexpr std::array<Provider, provider_count> all_providers {
    Provider::Agsi,
    Provider::Alsi,
    Provider::Entsoe,
    Provider::Zenthal,
    Provider::Fingrid,
    Provider::Anthropic,
    Provider::Openai,
    Provider::NetzClientId,
    Provider::NetzClientSecret,
};

constexpr size_t index_of(Provider provider) { return static_cast<size_t>(provider); }
constexpr uint16_t bit_of(Provider provider) { return static_cast<uint16_t>(1u << index_of(provider)); }

// "agsi", "netzClientId", ...
std::string_view json_name(Provider provider);
// AGSI_API_KEY, NETZTRANSPARENZ_CLIENT_ID, ...: also the account of the provider's single item.
std::string_view variable_name(Provider provider);
std::optional<Provider> provider_named(std::string_view json_name);

// The nine spellings for the command arguments' decoder.
std::span<const commands::Variant<Provider>> provider_variants();

// The environment's key for the provider: the start-up snapshots for the live-price key and the
// Netztransparenz pair, the process environment read now for the others, accepted key text only.
std::optional<Secret> environment_key(Provider provider);

}
