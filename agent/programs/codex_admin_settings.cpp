// Looking for administrator settings for Codex.
#include "agent/programs/codex_admin_settings.h"

namespace pellam_agent::codex {

std::vector<std::filesystem::path> admin_settings_paths(const process::EnvList& environment)
{
    std::vector<std::filesystem::path> paths = {
        "/etc/codex/config.toml",
        "/etc/codex/managed_config.toml",
        "/etc/codex/requirements.toml",
        "/Library/Managed Preferences/com.openai.codex.plist",
    };
    auto user = process::env_value(environment, "USER");
    if (user && !user->empty() && user->find('/') == std::string::npos)
        paths.push_back(std::filesystem::path("/Library/Managed Preferences") / *user / "com.openai.codex.plist");
    return paths;
}

std::optional<std::string> admin_settings_problem(const std::vector<std::filesystem::path>& paths)
{
    for (auto& path : paths) {
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return "Device settings at " + path.string()
                + " prevent this agent from enforcing approvals for Codex. Choose Claude Code or contact your "
                  "administrator.";
    }
    return std::nullopt;
}

}
