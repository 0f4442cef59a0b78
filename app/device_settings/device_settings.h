// The per-machine preferences in workspace-settings.json: reading them, changing one under an
// expected-value check, and the source switches the data fetchers ask for.
#pragma once

#include "energy/sources/enabled_sources.h"
#include "library/files/dir.h"
#include "platform/shell/application.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillon_lib::device_settings {

inline constexpr std::string_view settings_file_name = "workspace-settings.json";
inline constexpr uint64_t max_settings_bytes = 4194304;

// The file's content: its version and every other member, in byte order of the keys. Keys this
// program does not know are kept and written back.
struct SettingsFile {
    uint32_t version = 1;
    std::map<std::string, ampora::json::Value> settings;

    // The settings as one JSON object, without `version`.
    ampora::json::Value map() const;
    // Two-space pretty form, `version` first, at every level keys in byte order, no final newline.
    std::string text() const;
};

// The settings in an open settings folder; no folder reads as empty settings.
[[nodiscard]] ampora::Result<SettingsFile> read(const library::files::Dir* folder);

// The settings folder of the running program.
[[nodiscard]] ampora::Result<std::filesystem::path> settings_folder(const ampora::shell::Application& app);

// The settings map at `folder`, {} when the folder or the file does not exist.
[[nodiscard]] ampora::Result<ampora::json::Value> read_settings(const std::filesystem::path& folder);

// Changes one setting. `expected` null or absent means the key must not be stored yet (a stored
// null counts as not stored); otherwise the stored value must equal it. Blocking: it holds an
// exclusive flock on the settings folder from before the read until after the rename.
[[nodiscard]] ampora::Result<ampora::json::Value> save(const std::filesystem::path& folder, const std::string& key,
    const ampora::json::Value& value, const std::optional<ampora::json::Value>& expected);

// Removes what saves killed before their rename left in `folder`: a start-up step, run before anything
// writes there. A save of another running copy holds the folder's lock; the sweep then leaves it.
void sweep_abandoned_saves(const std::filesystem::path& folder);

// The switches and zone stored at `folder`, defaults filling whatever is not stored. Blocking.
[[nodiscard]] ampora::Result<EnabledSources> read_enabled_sources(const std::filesystem::path& folder);

// The same for the running program, read on the blocking pool.
boost::asio::awaitable<ampora::Result<EnabledSources>> enabled_sources(const ampora::shell::Application& app);

}
