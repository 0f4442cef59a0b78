// The tools whose forwarded calls wait on the person, and how long a forwarded call may wait.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace pellam_agent::run {

[[nodiscard]] inline bool is_question_tool(std::string_view tool)
{
    return tool == "update_deliverable" || tool == "ask_user";
}

// None for a question tool, otherwise 300 seconds.
[[nodiscard]] inline std::optional<std::chrono::seconds> answer_limit(std::string_view tool)
{
    if (is_question_tool(tool))
        return std::nullopt;
    return std::chrono::seconds(300);
}

}
