// Skill roots from the plugins Claude Code or Codex treats as installed and enabled for a
// project, read from the programs' own configuration files (never written). Whatever cannot be
// read or trusted adds no roots; nothing here reports an error.
#pragma once

#include "agent/project/local_skills/local_skills.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_lib::library::local_skills::plugins {

// Where an administrator's Claude Code settings lie on Linux.
inline const std::filesystem::path default_managed_folder = "/etc/claude-code";

// Appends the plugin roots of `provider` for the project; `config` is the program's configuration folder.
void extend(std::vector<Root>& roots, Provider provider, const std::filesystem::path& project,
    const std::filesystem::path& config, const std::filesystem::path& managed_folder = default_managed_folder);

// A configuration or manifest file read whole, at most 2 MiB, never through a final link.
struct Bytes {
    enum class Outcome { Absent, Failed, Read };
    Outcome outcome = Outcome::Absent;
    std::string bytes;
};
[[nodiscard]] Bytes bytes(const std::filesystem::path& path);

struct Switch {
    std::optional<bool> enabled;
    std::optional<std::string> remote_plugin_id;
};

struct CodexConfig {
    std::map<std::string, Switch> plugins;
    std::map<std::string, std::string> project_trust;
    std::optional<bool> plugins_feature;
};

// Nothing for a file that cannot be read, is not UTF-8 TOML, repeats a key or gives a known key the wrong type;
// a missing file is an empty configuration.
[[nodiscard]] std::optional<CodexConfig> codex_config(const std::filesystem::path& path);

// "<name>@<marketplace>" as its two parts, each a plain path segment.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> plugin_id(std::string_view key);

// 1 to 100 bytes of ASCII letters, digits, "+", "-", "." and "_", not beginning with ".".
[[nodiscard]] bool path_segment(std::string_view text);

// The version folder Codex would use among candidates given in byte order.
[[nodiscard]] std::string chosen_version(const std::vector<std::string>& candidates);

struct Plugin {
    Provider provider = Provider::Codex;
    std::string name;
    std::string marketplace;
    std::string version;
    std::filesystem::path installed;
};

// Appends the roots of one installed plugin's skill folders. (Named for what it does: "register"
// is a reserved word.)
void register_plugin(std::vector<Root>& roots, const Plugin& plugin);

}
