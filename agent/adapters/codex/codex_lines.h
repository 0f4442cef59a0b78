// Every line the system writes to a Codex server: compact JSON-RPC objects with their keys in
// ascending byte order, without the closing line feed.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::codex {

// The fixed request ids of a turn.
inline constexpr uint64_t initialize_id = 1;
inline constexpr uint64_t thread_id = 2;
inline constexpr uint64_t turn_id = 3;
inline constexpr uint64_t interrupt_id = 4;
inline constexpr uint64_t key_sign_in_id = 5;
inline constexpr uint64_t layers_id = 6;

// The paragraph every turn's developer instructions end with.
extern const std::string_view instructions_paragraph;

// The system prompt, a blank line and the paragraph, trimmed at both ends.
[[nodiscard]] std::string developer_instructions(std::string_view system_prompt);

[[nodiscard]] std::string request(uint64_t id, std::string_view method, const ampora::json::Value& params);
[[nodiscard]] std::string initialize_line();
[[nodiscard]] std::string initialized_line();
// "thread/resume" with `resume`, otherwise "thread/start".
[[nodiscard]] std::string thread_line(const std::optional<std::string>& resume,
    const std::filesystem::path& working_folder, std::string_view instructions,
    const std::optional<std::string>& model);
// Images are the Base64 texts of PNG files, in order.
[[nodiscard]] std::string turn_line(std::string_view thread, std::string_view prompt,
    const std::optional<std::string>& effort, const std::vector<std::string>& images);
[[nodiscard]] std::string interrupt_line(std::string_view thread, std::string_view turn);
[[nodiscard]] std::string key_sign_in_line(std::string_view api_key);
// The request for the configuration layers Codex uses in `working_folder`, disabled ones included.
[[nodiscard]] std::string layers_line(const std::filesystem::path& working_folder);

// The answer to an approval request, `id` exactly as the server wrote it.
enum class AnswerForm { Decision, Elicitation };
[[nodiscard]] std::string answer(const ampora::json::Value& id, AnswerForm form, bool accept);
[[nodiscard]] std::string permissions_answer(const ampora::json::Value& id);
// The answer to any server request the system does not handle.
[[nodiscard]] std::string refusal(const ampora::json::Value& id);

}
