// The API keys that captures send to the services they ask directly. The credential store lives
// above this module, so the program hands in its lookup at start; without one there is no key.
#pragma once

#include "platform/keychain/secret.h"

#include <functional>
#include <optional>

namespace quillon_lib::energy_snapshot {

enum class KeyOwner { Agsi, Alsi, Entsoe, Zenthal, Fingrid, NetzClientId, NetzClientSecret };

// The person's saved key for the owner, else the one its environment variable gives.
using KeyLookup = std::function<std::optional<ampora::keychain::Secret>(KeyOwner)>;

// Installs the lookup for the process and answers the one it replaces.
KeyLookup set_key_lookup(KeyLookup lookup);

// The owner's key through the installed lookup. Blocks on the keychain; never fails.
[[nodiscard]] std::optional<ampora::keychain::Secret> provider_key(KeyOwner owner);

}
