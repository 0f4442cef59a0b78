// The lines written to Claude Code's standard input: the opening of a turn, the user's message,
// the interrupt and the answers to its control requests. Each is compact JSON with sorted keys.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::claude {

// The initialize request, then the user line.
[[nodiscard]] std::vector<std::string> opening_lines(std::string_view prompt, const std::vector<std::string>& images);

// The user's message; with images (Base64 PNG texts) the content is a list of blocks.
[[nodiscard]] std::string user_message(std::string_view text, const std::vector<std::string>& images);

[[nodiscard]] std::string interrupt_line();

// Allows with the input to run with, or denies with the message the agent reads.
[[nodiscard]] std::string permission_answer(
    std::string_view request_id, bool allow, const ampora::json::Value& input, std::string_view message);

[[nodiscard]] std::string unsupported_answer(std::string_view request_id);

}
