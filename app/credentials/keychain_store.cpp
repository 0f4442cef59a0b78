// Texts and checks around the keyring routines.
#include "app/credentials/keychain_store.h"

#include "platform/text/utf8.h"

#include <limits>

namespace quillon_lib::credentials::mac_keychain {

namespace keychain = ampora::keychain;
namespace status = ampora::keychain::status;
using ampora::fail;
using keychain::ReadFailure;

namespace {

constexpr std::string_view invalid_service = "Invalid Keychain service name.";

// Service names travel as NUL-terminated text, so one holding a NUL byte cannot be passed.
bool passable(const Items& items) { return items.service.find('\0') == std::string::npos; }

// Keeps the numeric code beside the message, so a status with an unhelpful text can still be told
// apart. The result ends in a full stop, which lets remove append a further sentence.
std::string reported(keychain::Status code)
{
    return "Keychain reported " + std::string(keychain::status_message(code)) + " (OSStatus " + std::to_string(code)
        + ").";
}

// Why the grouped keys could not be inspected, naming the keyring and what the person can do: a
// missing keyring service is not a locked keyring.
std::string uninspectable(keychain::Status closed)
{
    constexpr std::string_view lead = "Cannot inspect the grouped provider keys. ";
    if (closed == status::not_available)
        return std::string(lead)
            + "No keyring service is running in this session. Start GNOME Keyring (or another Secret Service "
              "keyring) and try again.";
    if (closed == status::no_such_keychain)
        return std::string(lead)
            + "The keyring service has no default keyring. Create a default keyring in GNOME Keyring and try "
              "again.";
    if (closed == status::interaction_not_allowed)
        return std::string(lead) + "Unlock the default keyring in GNOME Keyring and try again.";
    // Every status not singled out above ends here, so this text must stay true of any failure.
    return std::string(lead) + "The keyring service did not answer. Check that GNOME Keyring is running and try again.";
}

}

// Asks only for the mask and stamp, not for the keys. An empty optional means the item does not
// exist, while an error means the question could not be answered; callers must keep the two apart,
// or an unanswered query would look like an empty store.
GroupStatus Group::info() const
{
    if (!passable(m_items))
        return fail(std::string(invalid_service));
    auto inspection = m_items.keychain.am_inspect_group(m_items.service, group_account);
    switch (inspection.answer) {
    case 0:
        return std::nullopt;
    case 1:
        // Answer 1 is an item without a stamp; the mask is still valid.
        return GroupPresent { inspection.mask, std::nullopt };
    case 2:
        return GroupPresent { inspection.mask, inspection.stamp };
    default:
        // For any other answer, `closed` carries the status that explains why the keyring gave
        // none.
        return fail(uninspectable(inspection.closed));
    }
}

// Failures leave here already turned into the person's text by store_error, unlike read_single,
// which hands back the ReadFailure itself.
Result<keychain::Secret> Group::read() const
{
    if (!passable(m_items))
        return fail(store_error({ .kind = ReadFailure::Kind::Invalid }));
    auto data = m_items.keychain.read_item_data(m_items.service, group_account);
    if (!data)
        return fail(store_error(data.error()));
    return std::move(*data);
}

// The mask is stored with the data but not compared with it here, so the caller must pass the mask
// of the same keys it serialised; info later reports that mask without reading the data.
Result<void> Group::write(uint16_t mask, const keychain::Secret& data) const
{
    // Both checks run before the keyring is touched, so a refused write leaves the stored item as
    // it was. The limit is 4294967295 bytes.
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return fail("The provider key group is too large.");
    if (!passable(m_items))
        return fail(std::string(invalid_service));
    keychain::Status code = m_items.keychain.am_write_group(m_items.service, group_account, mask, data.view());
    if (code != status::success)
        return fail("Keychain could not save the grouped keys (OSStatus " + std::to_string(code) + ").");
    return {};
}

// A default Presence has `answered` false, so a bad service name or a failed query is not reported
// as a missing key. Callers must look at `answered` before trusting `present`.
Presence presence(const Items& items, Provider provider)
{
    if (!passable(items))
        return {};
    auto inspection
        = items.keychain.am_credential_presence(items.service, variable_name(provider), keychain::StampWanted::No);
    if (inspection.answer == 0)
        return { .present = false, .answered = true };
    if (inspection.answer == 1)
        return { .present = true, .answered = true };
    return {};
}

// No value covers four cases: an unusable service name, a missing item, a failed query and an item
// without a stamp. Use presence to tell a missing item from a failed query.
std::optional<Stamp> stamp(const Items& items, Provider provider)
{
    if (!passable(items))
        return std::nullopt;
    auto inspection
        = items.keychain.am_credential_presence(items.service, variable_name(provider), keychain::StampWanted::Yes);
    if (inspection.answer != 2)
        return std::nullopt;
    return inspection.stamp;
}

Result<void> remove(const Items& items, Provider provider)
{
    if (!passable(items))
        return fail(std::string(invalid_service));
    keychain::Status code = items.keychain.am_delete_credential(items.service, variable_name(provider));
    // A missing item is success, so removing twice, or removing a key that was never saved, gives
    // no error.
    if (code == status::success || code == status::item_not_found)
        return {};
    // Each suffix starts with a space because it follows the full stop of the reported text; for
    // other codes it stays empty.
    std::string suffix;
    if (code == status::interaction_not_allowed)
        suffix = " Unlock the login keychain and try again.";
    else if (code == status::auth_failed || code == status::cancelled)
        suffix = " Try again and approve the removal.";
    return fail(reported(code) + suffix);
}

std::expected<keychain::Secret, ReadFailure> read_single(const Items& items, Provider provider)
{
    if (!passable(items))
        return std::unexpected(ReadFailure { .kind = ReadFailure::Kind::Invalid });
    auto data = items.keychain.read_item_data(items.service, variable_name(provider));
    // The text check runs only on a successful read, so a keyring failure passes through with its
    // own kind.
    if (data && !ampora::utf8::valid(data->view()))
        return std::unexpected(ReadFailure { .kind = ReadFailure::Kind::NotText });
    return data;
}

std::string store_error(const ReadFailure& failure)
{
    constexpr std::string_view rejected = "The system credential store rejected this credential.";
    switch (failure.kind) {
    case ReadFailure::Kind::Status:
        // A missing item gets the same text as unreadable or invalid data, without its status
        // number.
        if (failure.status == status::item_not_found)
            return std::string(rejected);
        return reported(failure.status);
    case ReadFailure::Kind::NoStatus:
        return "The system credential store could not complete the request. Check that it is available.";
    case ReadFailure::Kind::AccessDenied:
        return "Access to the system credential store was denied. Unlock it or allow access, then try again.";
    case ReadFailure::Kind::Ambiguous:
        return "Multiple matching credentials exist. Remove duplicate entries in the system credential store, then try "
               "again.";
    case ReadFailure::Kind::NotText:
    case ReadFailure::Kind::Invalid:
        break;
    }
    return std::string(rejected);
}

}
