// Descriptions of the keyring status numbers.
#include "platform/keychain/status.h"

namespace ampora::keychain {

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them. For example, -25308 gives the text about the locked keyring.
std::string_view status_message(Status code)
{
    switch (code) {
    case status::success:
        return "no error";
    case status::cancelled:
        return "the request was cancelled";
    case status::bad_parameter:
        return "a parameter was not valid";
    case status::internal:
        return "the Secret Service reported an internal error";
    case status::not_available:
        return "no Secret Service is available";
    case status::auth_failed:
        return "access to the keyring item was not approved";
    case status::no_such_keychain:
        return "the default keyring could not be found";
    case status::duplicate_item:
        return "the keyring item already exists";
    case status::item_not_found:
        return "the keyring item could not be found";
    case status::invalid_item_ref:
        return "the keyring item reference is not valid";
    case status::interaction_not_allowed:
        return "the keyring is locked and cannot ask for approval";
    // Takes any number outside the table, so the text is never empty. A status added to the header
    // without a case here also ends up with this general wording.
    default:
        return "an unknown keyring error occurred";
    }
}

}
