// The silent status queries shared by every keyring backend.
#include "platform/keychain/keychain.h"

namespace ampora::keychain {

// Answers status queries in two stages: the default keyring's state is checked first, and only an
// unlocked one is searched, through the backend's virtual calls. The shared lookup then turns what
// was found into an answer, a mask and a stamp. The change counter is read before the search, so a
// change counted meanwhile leaves the stamp on the older value, and it will not match a later one.
Inspection Keychain::inspect(
    std::string_view service, std::string_view account, uint64_t counter, bool want_stamp, bool want_mask)
{
    Found found = find_item(service, account, want_stamp || want_mask ? Detail::Attributes : Detail::None);
    if (found.answer == Found::Answer::Missing)
        return { .answer = 0 };
    if (found.answer == Found::Answer::Failed)
        return { .answer = -1 };

    Inspection result { .answer = 1 };
    if (want_mask) {
        if (!found.generic || found.generic->size() != 2)
            return { .answer = -1 };
        auto& bytes = *found.generic;
        // High byte first: bytes 01 02 give 0x0102. Without the unsigned casts, a byte of 0x80 or
        // more could sign-extend over the other half.
        result.mask
            = static_cast<uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]));
    }
    if (want_stamp) {
        result.stamp = m_stamps.stamp(found.reference, found.modified, counter);
        // Having no stamp, as while the counter is 0, is no failure: the answer stays 1.
        if (result.stamp)
            result.answer = 2;
    }
    return result;
}

Inspection Keychain::am_inspect_group(std::string_view service, std::string_view account)
{
    if (DefaultState state = default_state(); state != DefaultState::Unlocked)
        return { .answer = -1, .closed = change_status(state) };
    return inspect(service, account, m_stamps.change_counter(), true, true);
}

Inspection Keychain::am_credential_presence(std::string_view service, std::string_view account, StampWanted wanted)
{
    if (DefaultState state = default_state(); state != DefaultState::Unlocked)
        return { .answer = -1, .closed = change_status(state) };
    return inspect(service, account, m_stamps.change_counter(), wanted == StampWanted::Yes, false);
}

Status Keychain::change_status(DefaultState state)
{
    switch (state) {
    case DefaultState::Unlocked:
        return status::success;
    case DefaultState::Locked:
        return status::interaction_not_allowed;
    case DefaultState::Missing:
        return status::no_such_keychain;
    case DefaultState::Unreachable:
        return status::not_available;
    case DefaultState::Unreadable:
        return status::internal;
    }
    return status::internal;
}

}
