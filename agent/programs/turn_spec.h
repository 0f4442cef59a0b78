// What one agent turn starts with.
#pragma once

#include "agent/permissions/access_mode.h"
#include "agent/permissions/chat_grant.h"
#include "agent/programs/harness.h"
#include "platform/json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent::run {

enum class SessionMode { New, Resume };

struct Session {
    SessionMode mode = SessionMode::New;
    // UUID-shaped either way.
    std::string id;
};

struct ToolSpec {
    std::string name;
    std::string description;
    ampora::json::Value schema;
};

struct TurnSpec {
    std::string run_id;
    std::string project;
    std::filesystem::path working_folder;
    Session session;
    std::string prompt;
    // Base64 text of each PNG image, in order.
    std::vector<std::string> images;
    std::string system_prompt;
    std::vector<ToolSpec> tool_specs;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    // The tool endpoint's base address ("http://127.0.0.1:<port>/mcp"), empty for none.
    std::string endpoint_base;
    // The page's chat session the turn belongs to.
    std::optional<std::string> thread;
    std::vector<access::ChatGrant> grants;
    Harness harness = Harness::Claude;
    AccessMode access = AccessMode::Ask;
};

}
