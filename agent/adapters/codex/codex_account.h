// The person's Codex account as an "account/read" result reports it.
#pragma once

#include "platform/json/json.h"

#include <optional>
#include <string>

namespace pellam_agent::codex {

struct CodexAccount {
    bool signed_in = false;
    std::optional<std::string> type;
    std::optional<std::string> email;
    std::optional<std::string> plan_type;

    // Signed in when the result has an `account` that is not null; its texts when it is an object.
    [[nodiscard]] static CodexAccount from_result(const ampora::json::Value& result);
};

}
