// A library root in a throwaway folder, with helpers to lay out projects by hand as a person or
// another program would.
#pragma once

#include "library/store/library.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillon_lib::library::testing {

class LibraryFolder {
public:
    LibraryFolder()
        : m_root(m_temp.path() / "Library")
        , m_library(m_root)
    {
        std::filesystem::create_directories(m_root);
    }

    const std::filesystem::path& root() const { return m_root; }
    store::Library& library() { return m_library; }

    // A folder with the project layout; it becomes a project on its first open.
    std::filesystem::path add_project(const std::string& name)
    {
        auto folder = m_root / name;
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            std::filesystem::create_directories(folder / sub);
        return folder;
    }

    // A snapshot that must succeed.
    store::Snapshot snapshot()
    {
        auto snapshot = m_library.snapshot();
        if (!snapshot)
            throw std::runtime_error(snapshot.error().message);
        return std::move(*snapshot);
    }

private:
    TempFolder m_temp;
    std::filesystem::path m_root;
    store::Library m_library;
};

// The text of a whole snapshot, taken by a library that kept nothing from earlier listings.
inline std::string whole_snapshot_text(const std::filesystem::path& root)
{
    store::Library fresh(root);
    auto snapshot = fresh.snapshot();
    if (!snapshot)
        throw std::runtime_error(snapshot.error().message);
    return snapshot->json_text();
}

// Every file and folder under `folder` copied byte for byte into its place, as a restore from backup
// or a move to another machine leaves them: the same names and bytes, every identity new.
inline void copy_folder_in_place(const std::filesystem::path& folder)
{
    auto copy = folder;
    copy += ".copy";
    std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(folder);
    std::filesystem::rename(copy, folder);
}

// The id of the item at a project-relative path in a snapshot, or "" when none.
inline std::string item_at(const store::Snapshot& snapshot, const std::string& path)
{
    for (const auto& [id, item_path] : snapshot.paths) {
        if (item_path == path)
            return id;
    }
    return "";
}

// The same, read from a snapshot in its JSON form, as the page gets it.
inline std::string item_at(const ampora::json::Value& snapshot, const std::string& path)
{
    for (auto it = snapshot["paths"].begin(); it != snapshot["paths"].end(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    return "";
}

inline std::optional<ampora::json::Value> item_object(const store::Snapshot& snapshot, const std::string& id)
{
    for (const auto& item : snapshot.items) {
        if (item.id == id)
            return item.to_json();
    }
    return std::nullopt;
}

}
