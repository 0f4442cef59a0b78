// The Codex home, argument list, commit identity and version check.
#include "agent/adapters/codex/codex_launch.h"

#include "agent/programs/harness.h"
#include "agent/programs/version_gate.h"
#include "platform/process/capped_run.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <array>
#include <sys/stat.h>
#include <sys/wait.h>

namespace pellam_agent::codex {

namespace {

// Codex reads these from its home; a left-over one could loosen what the host enforces.
constexpr std::array<std::string_view, 6> cleared_entries
    = { "rules", "config.toml", "managed_config.toml", "requirements.toml", "AGENTS.md", "AGENTS.override.md" };

// Every feature that could act outside the approvals the host sees, or reach past the project.
constexpr std::array<std::string_view, 29> disabled_features
    = { "hooks", "apps", "plugins", "remote_plugin", "plugin_sharing", "browser_use", "browser_use_external",
          "browser_use_full_cdp_access", "in_app_browser", "computer_use", "image_generation", "view_image", "goals",
          "multi_agent", "skill_search", "skill_mcp_dependency_install", "tool_suggest", "shell_snapshot",
          "daemon_auto_start", "in_app_local_automation", "guardian_approval", "unified_exec", "in_app_updates",
          "memories", "multi_agent_v2", "collaboration_modes", "tool_search", "search_tool", "workspace_dependencies" };

// The models' own catalog turns the sub-agent tools on whatever the features say, so the session is
// given room for its own thread only: a spawn is refused by Codex before any sub-agent starts.
constexpr std::array<std::string_view, 15> overrides
    = { R"(web_search="disabled")", "project_doc_max_bytes=0", "notify=[]", R"(history.persistence="none")",
          "check_for_update_on_startup=false", R"(shell_environment_policy.exclude=["PELLAM_MCP_TOKEN"])",
          "allow_login_shell=false", "skills.bundled.enabled=false", "skills.include_instructions=false",
          "memories.use_memories=false", "memories.generate_memories=false", R"(cli_auth_credentials_store="file")",
          "project_root_markers=[]", R"(shell_environment_policy.set.PATH="/usr/bin:/bin:/usr/sbin:/sbin")",
          "features.multi_agent_v2.max_concurrent_threads_per_session=1" };

ampora::Result<void> make_private_folders(const std::filesystem::path& folder)
{
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(ampora::os_error(errno));
    }
    if (::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected(ampora::os_error(errno));
    return {};
}

// Drops the quote, backslash and control characters that would end or bend the TOML text.
std::string toml_safe(std::string_view url)
{
    std::string kept;
    size_t position = 0;
    while (position < url.size()) {
        size_t start = position;
        auto c = ampora::utf8::next(url, position);
        if (!c)
            continue;
        if (*c == '"' || *c == '\\' || *c < 0x20 || (*c >= 0x7f && *c <= 0x9f))
            continue;
        kept.append(url.substr(start, position - start));
    }
    return kept;
}

}

std::filesystem::path home(const std::filesystem::path& data_folder) { return data_folder / "agent" / "codex-home"; }

ampora::Result<std::filesystem::path> prepare_home(const std::filesystem::path& codex_home)
{
    auto child_home = codex_home / "home";
    if (auto made = make_private_folders(child_home); !made)
        return std::unexpected(made.error());
    for (auto name : cleared_entries) {
        auto entry = codex_home / name;
        struct stat status { };
        if (::lstat(entry.c_str(), &status) != 0)
            continue;
        std::error_code error;
        // remove_all does not follow links, so a linked folder's contents survive.
        if (S_ISDIR(status.st_mode))
            std::filesystem::remove_all(entry, error);
        else
            std::filesystem::remove(entry, error);
        if (error)
            return std::unexpected(ampora::os_error(error.value()));
    }
    return child_home;
}

ampora::Result<std::filesystem::path> make_home(const std::filesystem::path& codex_home)
{
    if (auto made = make_private_folders(codex_home); !made)
        return std::unexpected(made.error());
    return prepare_home(codex_home);
}

std::vector<std::string> command_args(const std::optional<std::string>& endpoint_url)
{
    std::vector<std::string> arguments { "app-server" };
    for (auto feature : disabled_features) {
        arguments.emplace_back("--disable");
        arguments.emplace_back(feature);
    }
    for (auto setting : overrides) {
        arguments.emplace_back("-c");
        arguments.emplace_back(setting);
    }
    if (endpoint_url) {
        for (std::string setting : { "mcp_servers.pellam.url=\"" + toml_safe(*endpoint_url) + "\"",
                 std::string(R"(mcp_servers.pellam.bearer_token_env_var="PELLAM_MCP_TOKEN")"),
                 std::string("mcp_servers.pellam.tool_timeout_sec=604800") }) {
            arguments.emplace_back("-c");
            arguments.push_back(std::move(setting));
        }
    }
    return arguments;
}

std::vector<std::string> api_key_args(std::string_view api_base)
{
    return { "-c", R"(cli_auth_credentials_store="ephemeral")", "-c", R"(model_provider="openai")", "-c",
        "openai_base_url=\"" + toml_safe(api_base) + "\"" };
}

std::optional<std::filesystem::path> find_git(std::string_view path_value)
{
    while (true) {
        size_t colon = path_value.find(':');
        std::string_view entry = path_value.substr(0, colon);
        if (entry.starts_with('/')) {
            std::filesystem::path candidate = std::filesystem::path(entry) / "git";
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        path_value.remove_prefix(colon + 1);
    }
}

std::optional<std::string> git_global_value(const std::filesystem::path& git, std::string_view key,
    const process::EnvList& environment, std::chrono::milliseconds limit)
{
    ampora::process::CappedRun run;
    run.launch.program = git;
    run.launch.arguments = { "config", "--global", "--get", std::string(key) };
    for (const auto& [name, value] : environment)
        run.launch.environment.push_back(name + "=" + value);
    run.output_limit = 64 * 1024;
    run.time_limit = limit;
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran || ran->end != ampora::process::CappedOutput::End::Finished || !WIFEXITED(ran->status)
        || WEXITSTATUS(ran->status) != 0 || !ampora::utf8::valid(ran->output))
        return std::nullopt;
    std::string value(ampora::text::trim_white_space(ran->output));
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos)
        return std::nullopt;
    return value;
}

process::EnvList git_identity_env(const std::optional<std::string>& name, const std::optional<std::string>& email)
{
    process::EnvList variables;
    if (name) {
        variables.emplace_back("GIT_AUTHOR_NAME", *name);
        variables.emplace_back("GIT_COMMITTER_NAME", *name);
    }
    if (email) {
        variables.emplace_back("GIT_AUTHOR_EMAIL", *email);
        variables.emplace_back("GIT_COMMITTER_EMAIL", *email);
    }
    return variables;
}

process::EnvList read_git_identity(std::string_view child_path, const process::EnvList& host)
{
    // Linux has no developer-tools gate in front of /usr/bin/git, so Git is read directly.
    auto git = find_git(child_path);
    if (!git)
        return {};
    process::EnvList environment { { "PATH", std::string(child_path) } };
    for (std::string_view name : { "HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL" }) {
        if (auto value = process::env_value(host, name))
            environment.emplace_back(std::string(name), *value);
    }
    auto name = git_global_value(*git, "user.name", environment);
    auto email = git_global_value(*git, "user.email", environment);
    return git_identity_env(name, email);
}

std::string user_agent_version(const ampora::json::Value& initialize_result)
{
    std::string_view agent;
    if (initialize_result.is_object()) {
        auto found = initialize_result.find("userAgent");
        if (found != initialize_result.end() && found->is_string())
            agent = found->get_ref<const std::string&>();
    }
    auto words = ampora::text::split_white_space(agent);
    if (words.empty())
        return {};
    std::string_view word = words.front();
    size_t slash = word.find('/');
    if (slash == std::string_view::npos)
        return {};
    word.remove_prefix(slash + 1);
    return std::string(word.substr(0, word.find('/')));
}

std::optional<std::string> version_problem(const ampora::json::Value& initialize_result)
{
    return discover::too_old(Harness::Codex, user_agent_version(initialize_result), {});
}

}
