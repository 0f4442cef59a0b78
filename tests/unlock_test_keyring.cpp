// Unlocks the throwaway keyring of scripts/run-tests again after a test locked it, for the page's
// end-to-end tests, which cannot hold one bus connection across the two calls it takes.
#include "tests/support/keyring_test_session.h"

#include <cstdio>

int main()
{
    namespace keyring = ampora::keychain::testing;
    if (keyring::skip_without_throwaway_keyring()) {
        std::fputs("Only the throwaway keyring of scripts/run-tests may be unlocked this way.\n", stderr);
        return 2;
    }
    if (keyring::unlock_default_collection())
        return 0;
    std::fputs("The throwaway keyring could not be unlocked again.\n", stderr);
    return 1;
}
