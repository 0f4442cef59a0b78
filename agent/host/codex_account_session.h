// The host's Codex account work: short account servers in the private Codex home, and the one
// browser sign-in that may be pending, with the generation that keeps a late wait from
// overwriting a newer sign-in.
#pragma once

#include "platform/runtime/one_shot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellam_agent {

struct CodexSignInSlot {
    std::mutex mutex;
    // Raised to end the pending sign-in's wait.
    std::shared_ptr<std::atomic<bool>> cancel;
    // The last sign-in's failure for the person.
    std::optional<std::string> error;
    uint64_t generation = 0;
    // Told when the pending sign-in's wait task has ended.
    std::shared_ptr<ampora::runtime::OneShot<bool>::Receiver> task;
    bool signing_in = false;
};

// The reply of the account command, in its key order.
struct CodexAccountReply {
    bool signed_in = false;
    std::optional<std::string> kind, email, plan;
    bool signing_in = false;
    std::optional<std::string> sign_in_error;
};

struct CodexAccountTimes {
    std::chrono::nanoseconds sign_in_limit = std::chrono::seconds(600);
    std::chrono::nanoseconds end_wait = std::chrono::seconds(5);
    // How often a sign-in wait looks for its cancel signal.
    std::chrono::nanoseconds cancel_check = std::chrono::milliseconds(100);
    std::chrono::nanoseconds answer_limit = std::chrono::seconds(20);
};

}
