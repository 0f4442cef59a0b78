// Which plugins each program treats as installed and enabled for a project, read from its own
// settings the way it reads them.
#include "agent/project/local_skills/plugins.h"

#include "platform/fs/real_path.h"
#include "platform/json/json.h"
#include "platform/text/utf8.h"

#include <sys/stat.h>

namespace quillon_lib::library::local_skills::plugins {

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;

// Counts enabled plugins in one extend pass, not all the keys in the settings.
constexpr size_t plugin_limit = 256;
constexpr size_t managed_entry_limit = 256;

// The settings files in the order Claude Code layers them; nothing when the managed folder
// exists but cannot be listed or is too large to read.
std::optional<std::vector<fs::path>> claude_settings_files(
    const fs::path& project, const fs::path& config, const fs::path& managed)
{
    // Order matters: claude_enabled lets a later file override an earlier one, so local project
    // settings beat shared ones and the managed files beat both.
    std::vector<fs::path> files = {
        config / "settings.json",
        project / ".claude" / "settings.json",
        project / ".claude" / "settings.local.json",
        managed / "managed-settings.json",
    };
    fs::path drop_ins = managed / "managed-settings.d";
    auto folder = files::Dir::root(drop_ins, files::Create::No);
    // Two levels of result: an error means the folder could not be opened, an empty handle that it
    // does not exist. Only the second is harmless.
    if (!folder)
        return std::nullopt;
    if (!*folder)
        return files;
    auto entries = (*folder)->names();
    if (!entries || entries->size() > managed_entry_limit)
        return std::nullopt;
    for (const auto& entry : *entries) {
        // Hidden files and other endings are passed over. The rest are added after
        // managed-settings.json, so they override it.
        if (!entry.name.starts_with('.') && entry.name.size() >= 5 && entry.name.ends_with(".json"))
            files.push_back(drop_ins / entry.name);
    }
    return files;
}

// Plugin keys with whether the last settings file naming them turns them on; nothing when any
// settings file is unreadable.
std::optional<std::map<std::string, bool>> claude_enabled(const std::vector<fs::path>& settings_files)
{
    std::map<std::string, bool> enabled;
    for (const fs::path& path : settings_files) {
        Bytes file = bytes(path);
        if (file.outcome == Bytes::Outcome::Absent)
            continue;
        if (file.outcome == Bytes::Outcome::Failed)
            return std::nullopt;
        auto settings = ampora::json::read(file.bytes);
        if (!settings)
            return std::nullopt;
        // Settings that do not mention plugins leave the earlier choices alone, while an
        // `enabledPlugins` of the wrong type fails the whole read.
        if (!settings->is_object() || !settings->contains("enabledPlugins"))
            continue;
        const Value& plugins = (*settings)["enabledPlugins"];
        if (!plugins.is_object())
            return std::nullopt;
        for (const auto& [key, value] : plugins.items()) {
            // Any value but true turns the plugin off, even when an earlier file turned it on: a
            // later "yes" in quotes stores false.
            if (plugin_id(key))
                enabled[key] = value.is_boolean() && value.get<bool>();
        }
    }
    return enabled;
}

// Ranks one install record for this project: user 1, project 2, local 3, and 0 when it does not
// apply. Project and local records count only if their path is absolute and leads to this same
// project.
int install_rank(const Value& record, const fs::path& project)
{
    const Value* scope = record.is_object() && record.contains("scope") ? &record["scope"] : nullptr;
    if (!scope || !scope->is_string())
        return 0;
    const std::string& text = scope->get_ref<const std::string&>();
    if (text == "user")
        return 1;
    int rank = text == "project" ? 2 : text == "local" ? 3 : 0;
    if (rank == 0 || !record.contains("projectPath") || !record["projectPath"].is_string())
        return 0;
    const std::string& path = record["projectPath"].get_ref<const std::string&>();
    if (!path.starts_with('/'))
        return 0;
    // Both sides are resolved, so two spellings of one folder through links are equal. If either
    // cannot be resolved, the record does not apply.
    auto real = ampora::fs::real_path(path);
    auto real_project = ampora::fs::real_path(project);
    return real && real_project && *real == *real_project ? rank : 0;
}

// Expects `config` already resolved, because install paths are compared with folders built from
// it. One unreadable settings file means no plugins are added, since that file might have turned
// one off.
void extend_claude(std::vector<Root>& roots, const fs::path& project, const fs::path& config, const fs::path& managed)
{
    auto settings_files = claude_settings_files(project, config, managed);
    if (!settings_files)
        return;
    auto enabled = claude_enabled(*settings_files);
    if (!enabled)
        return;
    Bytes installed_file = bytes(config / "plugins" / "installed_plugins.json");
    // A missing file ends here as well: without install records there is nothing to register.
    if (installed_file.outcome != Bytes::Outcome::Read)
        return;
    auto installed = ampora::json::read(installed_file.bytes);
    if (!installed || !installed->is_object() || !installed->contains("version") || !installed->contains("plugins"))
        return;
    const Value& version = (*installed)["version"];
    const Value& plugins = (*installed)["plugins"];
    // Only the integer 2 is accepted as the version; 2.0 or "2" is refused.
    if (!version.is_number_integer() || version.get<int64_t>() != 2 || !plugins.is_object())
        return;

    size_t considered = 0;
    for (const auto& [key, on] : *enabled) {
        if (!on)
            continue;
        // Counted before the install records are looked at, so an enabled plugin that is not
        // installed uses up a place too. The map is sorted, so the first 256 by key are
        // considered.
        if (++considered > plugin_limit)
            break;
        auto id = plugin_id(key);
        auto records = plugins.find(key);
        if (!id || records == plugins.end() || !records->is_array())
            continue;
        // The highest scope wins; among equals, the last record.
        const Value* chosen = nullptr;
        int chosen_rank = 0;
        for (const Value& record : *records) {
            int rank = install_rank(record, project);
            // Ranks 1, 3, 3, 2 choose the third record: an equal rank replaces the earlier one,
            // and a lower one does not. Rank 0 is never chosen.
            if (rank > 0 && rank >= chosen_rank) {
                chosen = &record;
                chosen_rank = rank;
            }
        }
        if (!chosen || !chosen->contains("version") || !chosen->contains("installPath"))
            continue;
        const Value& plugin_version = (*chosen)["version"];
        const Value& install_path = (*chosen)["installPath"];
        // The version becomes a folder name below, so it must be a single path segment.
        if (!plugin_version.is_string() || !path_segment(plugin_version.get_ref<const std::string&>())
            || !install_path.is_string())
            continue;
        auto& [name, marketplace] = *id;
        fs::path folder = config / "plugins" / "cache" / marketplace / name / plugin_version.get<std::string>();
        const std::string& install_text = install_path.get_ref<const std::string&>();
        if (!install_text.starts_with('/'))
            continue;
        auto real_install = ampora::fs::real_path(install_text);
        // The recorded install path must resolve to exactly this cache folder. A link at this
        // place that leads elsewhere resolves to another path and is skipped.
        if (!real_install || *real_install != folder)
            continue;
        register_plugin(roots, { Provider::Claude, name, marketplace, plugin_version.get<std::string>(), folder });
    }
}

// Starts from the user's config and lays the project's over it, but only if the user's own file
// marks the project as trusted. A project cannot declare itself trusted.
void extend_codex(std::vector<Root>& roots, const fs::path& project, const fs::path& config)
{
    auto user = codex_config(config / "config.toml");
    if (!user)
        return;
    const std::string& project_text = project.native();
    // The path must match the key in the config letter for letter. Config files are accepted only
    // as UTF-8, so a path that is not could match no key.
    auto trust = ampora::utf8::valid(project_text) ? user->project_trust.find(project_text) : user->project_trust.end();
    if (trust != user->project_trust.end() && trust->second == "trusted") {
        auto project_config = codex_config(project / ".codex" / "config.toml");
        // A broken config in a trusted project stops everything, the user's own plugins included.
        if (!project_config)
            return;
        for (auto& [key, plugin] : project_config->plugins) {
            // A new key is taken over whole; for a known one only the fields the project sets are
            // replaced. If the user has enabled = true and the project gives just a remote id, the
            // plugin stays enabled and gains the id.
            auto [existing, added] = user->plugins.try_emplace(key, plugin);
            if (added)
                continue;
            if (plugin.enabled)
                existing->second.enabled = plugin.enabled;
            if (plugin.remote_plugin_id)
                existing->second.remote_plugin_id = plugin.remote_plugin_id;
        }
        if (project_config->plugins_feature)
            user->plugins_feature = project_config->plugins_feature;
    }
    // Only an explicit false turns plugins off; a switch that was never set lets them through.
    if (user->plugins_feature == false)
        return;

    size_t considered = 0;
    for (const auto& [key, plugin] : user->plugins) {
        // A plugin must be switched on explicitly; here a missing value counts as off. Those with
        // a remote id are left out before the limit is counted.
        if (plugin.enabled != true || plugin.remote_plugin_id)
            continue;
        if (++considered > plugin_limit)
            break;
        auto id = plugin_id(key);
        if (!id)
            continue;
        auto& [name, marketplace] = *id;
        fs::path folder = config / "plugins" / "cache" / marketplace / name;
        auto opened = files::Dir::root(folder, files::Create::No);
        if (!opened || !*opened)
            continue;
        auto entries = (*opened)->names();
        if (!entries)
            continue;
        std::vector<std::string> candidates;
        for (const auto& entry : *entries) {
            // Links are not accepted as version folders, unlike in discover, where a linked skill
            // folder may count.
            if (entry.kind == files::EntryKind::Folder && path_segment(entry.name))
                candidates.push_back(entry.name);
        }
        if (candidates.empty())
            continue;
        std::string version = chosen_version(candidates);
        struct stat status { };
        // lstat does not follow links, so even a dangling link with this name counts as present.
        // The plugin is then skipped altogether, with no second try at another version.
        if (::lstat((folder / version / ".codex-remote-plugin-install.json").c_str(), &status) == 0)
            continue;
        register_plugin(roots, { Provider::Codex, name, marketplace, version, folder / version });
    }
}

}

// Resolves the config folder once for both programs and adds nothing if that fails. The managed
// folder matters only for Claude.
void extend(std::vector<Root>& roots, Provider provider, const fs::path& project, const fs::path& config,
    const fs::path& managed_folder)
{
    auto real_config = ampora::fs::real_path(config);
    if (!real_config)
        return;
    if (provider == Provider::Claude)
        extend_claude(roots, project, *real_config, managed_folder);
    else
        extend_codex(roots, project, *real_config);
}

}
