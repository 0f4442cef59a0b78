// The permission policy's verdict on one tool request.
#pragma once

#include "platform/json/json.h"

#include <optional>
#include <string>
#include <variant>

namespace pellam_agent::policy {

struct Allow { };
struct AllowWithInput {
    ampora::json::Value input;
};
struct Refuse {
    std::string message;
};
// Put to the person; kind is "edit", "outside", "command", "web", "other" or "pellam-data".
struct Ask {
    std::string kind;
    std::optional<std::string> target;
};

using Decision = std::variant<Allow, AllowWithInput, Refuse, Ask>;

}
