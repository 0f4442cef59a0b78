// The parts of a Codex config.toml that decide which plugins are on.
#include "agent/project/local_skills/plugins.h"

#include "platform/text/utf8.h"

#include <toml++/toml.h>

namespace quillon_lib::library::local_skills::plugins {

namespace {

// Reads an optional value of one type; a value of another type makes the whole file unusable.
template<typename T>
bool optional_member(const toml::table& table, std::string_view key, std::optional<T>& into)
{
    const toml::node* node = table.get(key);
    if (!node)
        return true;
    // The exact form converts nothing: `enabled = 1` is refused, not read as true. A missing key
    // has already returned true above and left `into` empty, which callers can tell from false.
    auto value = node->value_exact<T>();
    if (!value)
        return false;
    into = std::move(*value);
    return true;
}

// A table of tables under `key`, each entry handed to `read`; false when the shape is wrong anywhere.
template<typename Read>
bool each_entry(const toml::table& document, std::string_view key, Read read)
{
    const toml::node* node = document.get(key);
    if (!node)
        return true;
    const toml::table* table = node->as_table();
    if (!table)
        return false;
    for (const auto& [name, value] : *table) {
        const toml::table* entry = value.as_table();
        // The first bad entry ends the walk, and with it the whole file is refused.
        if (!entry || !read(std::string(name.str()), *entry))
            return false;
    }
    return true;
}

// All or nothing: a misshapen project entry also discards plugins that were read well. Missing
// tables are fine and leave their part of the config empty.
std::optional<CodexConfig> read_config(const toml::table& document)
{
    CodexConfig config;
    bool plugins = each_entry(document, "plugins", [&](std::string key, const toml::table& entry) {
        Switch plugin;
        if (!optional_member(entry, "enabled", plugin.enabled)
            || !optional_member(entry, "remote_plugin_id", plugin.remote_plugin_id))
            return false;
        config.plugins.emplace(std::move(key), std::move(plugin));
        return true;
    });
    bool projects = each_entry(document, "projects", [&](std::string key, const toml::table& entry) {
        std::optional<std::string> trust;
        if (!optional_member(entry, "trust_level", trust))
            return false;
        // A project without a trust level is not stored, so a later lookup finds nothing and does
        // not treat it as trusted.
        if (trust)
            config.project_trust.emplace(std::move(key), std::move(*trust));
        return true;
    });
    if (!plugins || !projects)
        return std::nullopt;
    if (const toml::node* features = document.get("features")) {
        const toml::table* table = features->as_table();
        // This is the feature switch inside `features`, separate from the top-level `plugins`
        // table. It stays empty when not set.
        if (!table || !optional_member(*table, "plugins", config.plugins_feature))
            return std::nullopt;
    }
    return config;
}

}

std::optional<CodexConfig> codex_config(const std::filesystem::path& path)
{
    Bytes file = bytes(path);
    // No file means an empty config, not a failure; extend_codex gives up on a failure but carries
    // on with an empty config.
    if (file.outcome == Bytes::Outcome::Absent)
        return CodexConfig {};
    if (file.outcome == Bytes::Outcome::Failed || !ampora::utf8::valid(file.bytes))
        return std::nullopt;
    try {
        return read_config(toml::parse(file.bytes));
    } catch (const toml::parse_error&) {
        // A syntax error arrives as an exception from toml++ and becomes the same empty result as
        // an unreadable file.
        return std::nullopt;
    }
}

}
