// Reading the members of Codex's messages, where any member may be missing or of another kind.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::codex {

// The member `key` of an object, or nothing (also for a value that is no object).
[[nodiscard]] const ampora::json::Value* field(const ampora::json::Value& value, std::string_view key);
// The member, or null.
[[nodiscard]] const ampora::json::Value& field_or_null(const ampora::json::Value& value, std::string_view key);
// The member when it is a text.
[[nodiscard]] std::optional<std::string> text_field(const ampora::json::Value& value, std::string_view key);
// An id or index written as a whole number of at least 0.
[[nodiscard]] std::optional<uint64_t> as_unsigned(const ampora::json::Value& value);
// The failure of an answer: a present, non-null `error` is one, so that a refusal is never read
// as success; its `message` text, else a fixed sentence.
[[nodiscard]] std::optional<std::string> answer_error(const ampora::json::Value& message);

}
