// Capture keys from the credential store.
#include "app/credentials/capture_keys.h"

#include "app/credentials/credential_store.h"
#include "app/credentials/provider.h"

namespace quillon_lib::credentials {

std::optional<ampora::keychain::Secret> capture_key(energy_snapshot::KeyOwner owner)
{
    using energy_snapshot::KeyOwner;
    // Entsoe is what remains when the three tests fail, so a new owner without a branch of its own
    // would silently get the Entsoe key.
    Provider provider = owner == KeyOwner::Agsi ? Provider::Agsi
        : owner == KeyOwner::Alsi               ? Provider::Alsi
        : owner == KeyOwner::Fingrid            ? Provider::Fingrid
                                                : Provider::Entsoe;
    // With a saved key the environment is not consulted at all.
    if (auto saved = saved_key(provider))
        return saved;
    return environment_key(provider);
}

}
