// The page's request for a project turn, its checks, and the launch description of the turn built from it:
// the prompt with its attachment and deliverables sections, a fresh CLI session, the fixed system
// prompt and the chat's saved command approvals as standing grants.
#pragma once

#include "agent/programs/turn_spec.h"
#include "platform/error.h"
#include "platform/uuid/uuid.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::project_agent {

using Access = pellam_agent::run::AccessMode;

struct ProjectTurn {
    ampora::Uuid turn_id;
    std::string project;
    std::string session;
    std::string root;
    std::vector<std::string> attachments;
    std::vector<ampora::Uuid> screenshot_ids;
    pellam_agent::Harness provider = pellam_agent::Harness::Claude;
    std::optional<std::string> model;
    Access access = Access::Ask;
    std::vector<std::string> command_approvals;
    std::string prompt;

    // The run id: the turn id as lower-case hyphenated text.
    std::string run_id() const { return turn_id.to_string(); }
};

// The request as an object (unknown keys ignored) or as an array of its eleven values in the
// order of the fields above. The failure is the reason text of the argument error.
[[nodiscard]] ampora::Result<ProjectTurn> read_project_turn(const ampora::json::Value& value);

inline constexpr size_t max_prompt_bytes = 300'000;
inline constexpr size_t max_command_approvals = 256;

// The model id, the saved approvals and the prompt size, checked in that order.
[[nodiscard]] ampora::Result<void> check_turn(const ProjectTurn& turn);

// 32 hexadecimal digits of the system's entropy.
using RandomSource = std::function<ampora::Result<std::string>()>;

// A fresh version-4 UUID as lower-case hyphenated text; fails when the system has no entropy.
[[nodiscard]] ampora::Result<std::string> new_session_id(const RandomSource& random);

// "{prompt}\n\nAttached local files (project-relative paths, JSON):\n{attachments}\n\nNew
// deliverables folder (project-relative): Deliverables/{run id}"
[[nodiscard]] std::string turn_prompt(std::string_view prompt, std::string_view attachments, std::string_view run_id);

// The turn without tool endpoint: no tools, no endpoint address, no tool paragraph. Saved
// approvals become exact-command grants of their lower-case digests, in request order.
// `hourly_folder` is where this program keeps its hourly readings.
[[nodiscard]] ampora::Result<pellam_agent::run::TurnSpec> project_spec(ProjectTurn turn,
    std::filesystem::path project_folder, std::string_view attachments, std::vector<std::string> images,
    const RandomSource& random, const std::filesystem::path& hourly_folder);

// Eleven paragraphs on working in a project and writing deliverables the page can show, naming
// the hourly readings' files in `hourly_folder`.
[[nodiscard]] std::string system_prompt(const std::filesystem::path& hourly_folder);
// Appended to the system prompt when the turn has the program's energy tools.
[[nodiscard]] std::string_view tool_paragraph();

}
