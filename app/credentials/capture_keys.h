// The keys that energy captures send to the services they ask directly, from this program's
// credential store.
#pragma once

#include "energy/services/provider_keys.h"

namespace quillon_lib::credentials {

// The saved key of the owner's provider, else the one its environment variable gives.
std::optional<ampora::keychain::Secret> capture_key(energy_snapshot::KeyOwner owner);

}
