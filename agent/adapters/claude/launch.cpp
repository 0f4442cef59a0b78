// Claude Code's arguments and settings documents.
#include "agent/adapters/claude/launch.h"

#include "agent/programs/child_env.h"
#include "platform/text/text_fold.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pellam_agent::claude {

namespace fs = std::filesystem;
namespace json = ampora::json;

namespace {

constexpr std::array<const char*, 7> sign_in_keys { "apiKeyHelper", "awsAuthRefresh", "awsCredentialExport",
    "gcpAuthRefresh", "proxyAuthHelper", "forceLoginMethod", "forceLoginOrgUUID" };
constexpr std::array<std::string_view, 5> efforts { "low", "medium", "high", "xhigh", "max" };

json::Value sandbox(const fs::path& root, const std::vector<fs::path>& read_only)
{
    std::string hidden = (root / ".pellam").native();
    json::Value denied = json::Value::array({ hidden });
    for (const auto& entry : read_only)
        denied.push_back(entry.native());
    return { { "allowUnsandboxedCommands", false }, { "autoAllowBashIfSandboxed", true }, { "enabled", true },
        { "excludedCommands", json::Value::array() }, { "failIfUnavailable", true },
        { "filesystem", { { "denyRead", { hidden } }, { "denyWrite", std::move(denied) } } },
        { "network",
            { { "allowAllUnixSockets", false }, { "allowLocalBinding", false },
                { "allowedDomains", json::Value::array() } } } };
}

std::optional<std::string> non_empty_env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

}

std::string settings_document(const std::optional<fs::path>& sandbox_root, const std::vector<fs::path>& read_only,
    const json::Value& auth_settings)
{
    auto parsed = json::read(base_settings);
    if (!parsed || !parsed->is_object())
        return std::string(base_settings);
    json::Value settings = std::move(*parsed);
    if (sandbox_root) {
        auto& permissions = settings["permissions"];
        json::Value ask = json::Value::array();
        for (const auto& name : permissions["ask"]) {
            if (!(name.is_string() && name == "Bash"))
                ask.push_back(name);
        }
        permissions["ask"] = std::move(ask);
        permissions["blockReadsOutsideWorkingDirectories"] = true;
        settings["sandbox"] = sandbox(*sandbox_root, read_only);
    }
    if (auth_settings.is_object()) {
        for (const auto& [key, value] : auth_settings.items()) {
            if (!settings.contains(key))
                settings[key] = value;
        }
    }
    return json::write_sorted(settings);
}

std::vector<std::string> command_args(const ClaudeLaunch& launch)
{
    std::vector<std::string> args { "-p", "--verbose", "--input-format", "stream-json", "--output-format",
        "stream-json", "--include-partial-messages", "--permission-mode", "manual", "--permission-prompt-tool", "stdio",
        "--strict-mcp-config", "--setting-sources=", "--tools", "Read,Grep,Glob,Edit,Write,Bash,WebSearch,WebFetch" };
    args.push_back("--settings");
    args.push_back(settings_document(launch.sandbox_root, launch.sandbox_read_only, launch.auth_settings));
    args.push_back("--mcp-config");
    args.push_back(launch.mcp_config_path.native());
    if (!launch.system_prompt.empty()) {
        args.push_back("--append-system-prompt");
        args.push_back(launch.system_prompt);
    }
    args.push_back(
        (launch.session.mode == run::SessionMode::Resume ? "--resume=" : "--session-id=") + launch.session.id);
    if (launch.model) {
        auto model = ampora::text::trim_white_space(*launch.model);
        if (!model.empty())
            args.push_back("--model=" + std::string(model));
    }
    if (launch.effort && std::ranges::find(efforts, *launch.effort) != efforts.end())
        args.push_back("--effort=" + *launch.effort);
    return args;
}

json::Value mcp_config(std::string_view url, std::string_view bearer_token)
{
    return { { "mcpServers",
        { { "pellam",
            { { "headers", { { "Authorization", "Bearer " + std::string(bearer_token) } } }, { "type", "http" },
                { "url", url } } } } } };
}

std::optional<fs::path> user_settings_path()
{
    if (auto folder = non_empty_env("CLAUDE_CONFIG_DIR"); folder && fs::path(*folder).is_absolute())
        return fs::path(*folder) / "settings.json";
    if (auto home = non_empty_env("HOME"))
        return fs::path(*home) / ".claude" / "settings.json";
    return std::nullopt;
}

json::Value user_auth_settings(const std::optional<fs::path>& path)
{
    json::Value out = json::Value::object();
    if (!path)
        return out;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return out;
    std::ostringstream text;
    text << file.rdbuf();
    if (!file.good() && !file.eof())
        return out;
    auto parsed = json::read(text.str());
    if (!parsed || !parsed->is_object())
        return out;
    const json::Value& settings = *parsed;
    for (const char* key : sign_in_keys) {
        auto it = settings.find(key);
        if (it == settings.end())
            continue;
        bool strings = it->is_array()
            && std::ranges::all_of(*it, [](const json::Value& element) { return element.is_string(); });
        if (it->is_string() || (std::string_view(key) == "forceLoginOrgUUID" && strings))
            out[key] = *it;
    }
    if (auto env = settings.find("env"); env != settings.end()) {
        auto kept = process::settings_env_selection(*env);
        if (!kept.empty()) {
            json::Value selected = json::Value::object();
            for (const auto& [name, value] : kept)
                selected[name] = value;
            out["env"] = std::move(selected);
        }
    }
    return out;
}

}
