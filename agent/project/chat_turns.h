// The table of running one-shot chat turns, each with its stop signal.
#pragma once

#include "platform/error.h"
#include "platform/runtime/watch_value.h"
#include "platform/uuid/uuid.h"

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace quillon_lib::chat {

class Turns {
public:
    struct Turn {
        // Set by a stop; the turn's task waits on it, so a stop acts at once even before the
        // program has started.
        ampora::runtime::WatchValue<bool> stop { false };
    };

    // Registers a running turn; false when a turn with that id is already running.
    bool insert(const ampora::Uuid& id, std::shared_ptr<Turn> turn);
    void remove(const ampora::Uuid& id);

    // Signals the running turn with that id; false when none is running.
    bool signal_stop(const ampora::Uuid& id);

private:
    std::mutex m_mutex;
    std::map<ampora::Uuid, std::shared_ptr<Turn>> m_turns;
};

// A turn id in any standard UUID form: hyphenated, 32 plain digits, braced or "urn:uuid:"; else
// "Invalid turn ID".
[[nodiscard]] ampora::Result<ampora::Uuid> parse_turn_id(std::string_view text);

// Parses `turn_id` ("Invalid turn ID" when it is not a UUID) and signals that turn to stop.
[[nodiscard]] ampora::Result<bool> stop_chat_turn(Turns& turns, std::string_view turn_id);

}
