// The permission policy: judges one tool request of an agent program before the chat's access mode
// and grants are applied or the person is asked.
#pragma once

#include "agent/permissions/decision.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace pellam_agent::policy {

inline constexpr std::string_view data_message
    = "Pellam keeps its own data in the .pellam folder of this Project; it cannot be changed by an agent.";
inline constexpr std::string_view unclear_message = "Pellam cannot tell where this file would be written, so it is "
                                                    "not written. Name the file with a plain path inside this Project.";
// Added to every search inside the project so it skips the hidden folder in any letter case.
inline constexpr std::string_view data_exclusion_glob = "!.[pP][eE][lL][lL][aA][mM]";

// Allows what stays inside the project and changes nothing, refuses what would change the hidden
// folder or cannot be placed, narrows searches, and asks about everything else. Never fails; only
// reads the file system to follow links.
[[nodiscard]] Decision decide(
    const std::string& tool, const ampora::json::Value& input, const std::filesystem::path& project);

}
