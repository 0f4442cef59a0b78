// A standing permission of a whole chat, with its JSON form tagged by "kind".
#pragma once

#include "platform/json/json.h"

#include <string>
#include <variant>

namespace pellam_agent::access {

struct ExactCommandGrant {
    std::string digest;
};
struct CommandGrant {
    std::string command;
};
struct EditGrant { };
struct OutsideGrant {
    std::string folder;
    bool writes = false;
};
struct WebGrant { };

using ChatGrant = std::variant<ExactCommandGrant, CommandGrant, EditGrant, OutsideGrant, WebGrant>;

[[nodiscard]] ampora::json::Value grant_json(const ChatGrant& grant);
// The same form back; another "kind", a missing field or a field of the wrong type is refused.
[[nodiscard]] ampora::Result<ChatGrant> grant_from_json(const ampora::json::Value& value);

}
