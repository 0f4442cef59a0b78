// The table of running one-shot chat turns, each with its stop signal.
#pragma once

#include "platform/error.h"
#include "platform/uuid/uuid.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace quillon_lib::chat {

class Turns {
public:
    struct Turn {
        std::atomic<bool> stop_requested { false };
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

// Parses `turn_id` ("Invalid turn ID" when it is not a UUID) and signals that turn to stop.
[[nodiscard]] ampora::Result<bool> stop_chat_turn(Turns& turns, std::string_view turn_id);

}
