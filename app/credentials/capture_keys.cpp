// Capture keys from the credential store.
#include "app/credentials/capture_keys.h"

#include "app/credentials/credential_store.h"
#include "app/credentials/provider.h"

#include <algorithm>
#include <utility>

namespace quillon_lib::credentials {

std::optional<ampora::keychain::Secret> capture_key(energy_snapshot::KeyOwner owner)
{
    using energy_snapshot::KeyOwner;
    constexpr std::pair<KeyOwner, Provider> owners[]
        = { { KeyOwner::Agsi, Provider::Agsi }, { KeyOwner::Alsi, Provider::Alsi },
              { KeyOwner::Entsoe, Provider::Entsoe }, { KeyOwner::Zenthal, Provider::Zenthal },
              { KeyOwner::Fingrid, Provider::Fingrid }, { KeyOwner::NetzClientId, Provider::NetzClientId },
              { KeyOwner::NetzClientSecret, Provider::NetzClientSecret } };
    Provider provider = std::ranges::find(owners, owner, &std::pair<KeyOwner, Provider>::first)->second;
    if (auto saved = saved_key(provider))
        return saved;
    return environment_key(provider);
}

}
