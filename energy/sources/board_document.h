// The two members every board and price document is judged by before it is read: its day and
// whether it is sample data.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

// The member "sample" is the boolean true.
[[nodiscard]] inline bool marked_sample(const ampora::json::Value& document)
{
    auto sample = document.find("sample");
    return sample != document.end() && sample->is_boolean() && sample->get<bool>();
}

// The member `key` is a text equal to `wanted`.
[[nodiscard]] inline bool text_member_is(
    const ampora::json::Value& document, std::string_view key, std::string_view wanted)
{
    auto member = document.find(key);
    return member != document.end() && member->is_string() && member->get_ref<const std::string&>() == wanted;
}

}
