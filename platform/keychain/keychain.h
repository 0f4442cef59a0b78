// The keyring routines the key store stands on: silent status queries, the grouped item's write,
// deletion and data reads, answered with plain status numbers. Two backends: the Secret Service
// and an in-memory keyring for tests.
#pragma once

#include "platform/keychain/revision_stamps.h"
#include "platform/keychain/secret.h"
#include "platform/keychain/status.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::keychain {

// The answer of a status query: -1 failure, 0 no such item, 1 item present, 2 present and
// stamped. The mask is set for group queries that answer 1 or 2. A failure because the default
// keyring is not open carries the status a change would fail with (locked, missing, no service).
struct Inspection {
    int answer = -1;
    uint16_t mask = 0;
    std::optional<Stamp> stamp;
    Status closed = status::success;
};

enum class StampWanted { No, Yes };

// Why an item's data could not be read.
struct ReadFailure {
    enum class Kind {
        Status, // the keyring answered a status number
        NoStatus, // the keyring failed without one (no Secret Service reachable)
        AccessDenied, // the bus refused the access
        Ambiguous, // several items match
        NotText, // the data is not UTF-8 text where text was expected
        Invalid, // the service or account cannot be passed to the keyring
    };
    Kind kind = Kind::Status;
    Status status = status::success;
};

using ReadResult = std::expected<Secret, ReadFailure>;

class Keychain {
public:
    virtual ~Keychain() = default;

    // Status of the grouped item (mask and stamp) in the default keyring, without asking the
    // person anything: a locked or missing default keyring answers -1.
    Inspection am_inspect_group(std::string_view service, std::string_view account);

    // Whether an item exists (and its stamp when wanted), on the same silent terms.
    Inspection am_credential_presence(std::string_view service, std::string_view account, StampWanted wanted);

    // Creates the grouped item (label "Ampora provider keys") or changes its mask and data.
    virtual Status am_write_group(
        std::string_view service, std::string_view account, uint16_t mask, std::string_view data)
        = 0;

    // Deletes the item; status::item_not_found when there is none.
    virtual Status am_delete_credential(std::string_view service, std::string_view account) = 0;

    // Reads an item's data from the default keyring.
    virtual ReadResult read_item_data(std::string_view service, std::string_view account) = 0;

    // Starts the change observer; on success the change counter moves once.
    virtual Status am_observe_keychain() = 0;

    StampBook& stamps() { return m_stamps; }

protected:
    enum class DefaultState { Unlocked, Locked, Missing, Unreachable, Unreadable };

    struct Found {
        enum class Answer { Missing, Failed, Present };
        Answer answer = Answer::Failed;
        // The item's persistent reference, its modification time (seconds since 2001) and its
        // raw mask attribute, when details were asked for and the keyring gave them.
        std::string reference;
        std::optional<double> modified;
        std::optional<std::string> generic;
    };

    enum class Detail { None, Attributes };

    // The state of the default keyring, asked without any prompt.
    virtual DefaultState default_state() = 0;
    // Finds the first item of the default keyring with this service and account.
    virtual Found find_item(std::string_view service, std::string_view account, Detail detail) = 0;

    // The status a change of the default keyring in this state fails with (success when unlocked).
    static Status change_status(DefaultState state);

private:
    Inspection inspect(
        std::string_view service, std::string_view account, uint64_t counter, bool want_stamp, bool want_mask);

    StampBook m_stamps;
};

}
