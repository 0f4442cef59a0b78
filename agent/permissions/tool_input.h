// Reading the fields of a tool input or a program line that may have any shape.
#pragma once

#include "platform/json/json.h"

#include <string>

namespace pellam_agent {

// The member, when the value is an object that has it.
[[nodiscard]] inline const ampora::json::Value* member(const ampora::json::Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The member's text, when the value is an object whose member is a string.
[[nodiscard]] inline const std::string* member_text(const ampora::json::Value& object, const char* key)
{
    auto* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

[[nodiscard]] inline std::optional<std::string> member_copy(const ampora::json::Value& object, const char* key)
{
    auto* text = member_text(object, key);
    return text ? std::optional(*text) : std::nullopt;
}

}
