// The keyring's status numbers: our own fixed table, kept in the numbering the store's texts
// quote ("Keychain reported ... (OSStatus -25308).").
#pragma once

#include <cstdint>
#include <string_view>

namespace ampora::keychain {

using Status = int32_t;

namespace status {
inline constexpr Status success = 0;
inline constexpr Status cancelled = -128; // the person dismissed the request
inline constexpr Status bad_parameter = -50; // a service or account the keyring cannot take
inline constexpr Status internal = -2070; // the keyring answered with an unexpected error
inline constexpr Status not_available = -25291; // no Secret Service reachable
inline constexpr Status auth_failed = -25293; // access to the item was refused
inline constexpr Status no_such_keychain = -25294; // no default keyring
inline constexpr Status duplicate_item = -25299;
inline constexpr Status item_not_found = -25300;
inline constexpr Status invalid_item_ref = -25304;
inline constexpr Status interaction_not_allowed = -25308; // locked, and asking the person is not allowed
}

// The keyring's own description of a status number, for the texts that quote it.
std::string_view status_message(Status status);

}
