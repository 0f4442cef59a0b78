// Library items handed to an agent turn as files: the checks on the turn's session and attached
// items, the paths the agent sees (relative to the project folder), and the capture an agent
// requested recorded as a source of the chat message that asked for it.
#pragma once

#include "library/store/library.h"
#include "platform/shell/application.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::library {

using ampora::Result;

struct AgentFile {
    std::string id;
    // Absolute until relative_to makes it relative to the project folder.
    std::filesystem::path path;

    // The path inside the project folder, or "../<project>/..." for another project of the library.
    [[nodiscard]] static Result<AgentFile> relative_to(AgentFile file, const std::filesystem::path& project_folder);
    // {"id", "path"}
    [[nodiscard]] ampora::json::Value to_json() const;
};

struct ResolvedFiles {
    std::filesystem::path project_folder;
    std::vector<AgentFile> files;
};

struct TurnFiles {
    std::filesystem::path project_folder;
    std::vector<AgentFile> files;
    // Whether the project holds energy captures.
    bool has_captures = false;
};

// Each attached item's verified file, in the given order; only sources and deliverables.
[[nodiscard]] Result<std::vector<AgentFile>> attachment_files(
    store::Library& library, const std::vector<std::string>& ids);

// The project's folder, after checking that the session is one of its own, and the attachments.
[[nodiscard]] Result<ResolvedFiles> resolve_agent_files(store::Library& library, std::string_view project_id,
    std::string_view session_id, const std::vector<std::string>& attachment_ids);

// The files of a turn started on library root `root`.
[[nodiscard]] boost::asio::awaitable<Result<TurnFiles>> agent_files(ampora::shell::Application& app,
    std::string project_id, std::string session_id, std::vector<std::string> attachment_ids, std::string root);

// The files with project-relative paths as compact JSON text: [{"id":…,"path":…},…]
[[nodiscard]] Result<std::string> agent_paths(
    const std::filesystem::path& project_folder, const std::vector<AgentFile>& files);

// Records a capture the agent requested as a source of the session's pending user message, and
// answers its file with a project-relative path. A second call for the same capture writes nothing.
[[nodiscard]] Result<AgentFile> supply_capture(store::Library& library, std::string_view project_id,
    std::string_view session_id, std::string_view capture_id, std::string_view turn_id);
[[nodiscard]] boost::asio::awaitable<Result<AgentFile>> supply_capture(ampora::shell::Application& app,
    std::string project_id, std::string session_id, std::string capture_id, std::string turn_id);

// The session with the capture added to its pending user message's sources and context; absent
// when both already name it.
[[nodiscard]] Result<std::optional<ampora::json::Value>> session_with_capture(
    const ampora::json::Value& session, std::string_view capture_id, std::string_view turn_id);

}
