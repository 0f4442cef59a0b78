// The folders where the program keeps its data, for the settings view: which exist, and opening one.
#pragma once

#include "library/store/library.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon_lib::library::settings_folders {

using ampora::Result;

enum class FolderId { Library, AppData, Settings, Cache, Project, Snapshots, Deliverables, Sessions };

inline constexpr std::array<std::string_view, 8> folder_id_names
    = { "library", "appData", "settings", "cache", "project", "snapshots", "deliverables", "sessions" };

struct Folder {
    FolderId id;
    std::filesystem::path path;
    bool exists = false;

    // {"id", "path", "exists"}
    [[nodiscard]] ampora::json::Value to_json() const;
};

struct AppFolders {
    std::filesystem::path app_data;
    std::filesystem::path settings;
    std::filesystem::path cache;
};

// Whether the path opens as a folder from "/" without following a link or creating anything.
[[nodiscard]] bool folder_exists(const std::filesystem::path& path);

// The library root, then, with a project, its folder and its captures, deliverables and sessions folders.
[[nodiscard]] Result<std::vector<Folder>> project_folders(
    store::Library& library, const std::optional<std::string>& project_id);

// The whole list: the project folders, then application data, settings and cache.
[[nodiscard]] Result<std::vector<Folder>> workspace_folders(
    store::Library& library, const std::optional<std::string>& project_id, const AppFolders& app);

// The first listed folder with this id that exists, or "The folder is unavailable.".
[[nodiscard]] Result<std::filesystem::path> openable(const std::vector<Folder>& folders, FolderId id);

}
