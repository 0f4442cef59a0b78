// The guarded list applied to one path, and found in a project tree.
#include "agent/permissions/policy/guarded.h"

#include "agent/permissions/policy/place.h"
#include "platform/text/text_fold.h"

#include <algorithm>
#include <deque>
#include <sys/stat.h>

namespace pellam_agent::policy {

namespace fs = std::filesystem;

namespace {

// Uses lstat(), so a link counts as present even when its target is missing.
bool present(const fs::path& path)
{
    struct stat entry { };
    return ::lstat(path.c_str(), &entry) == 0;
}

// Compares the whole name after folding its case: ".Claude" is on the list, ".claude-old" is not.
bool agent_settings_name(std::string_view part)
{
    return std::ranges::find(agent_settings_names, ampora::text::lower_case(part)) != agent_settings_names.end();
}

// Folds only `part`; `name` must already be in lower case or nothing matches.
bool same_name(std::string_view part, std::string_view name) { return ampora::text::lower_case(part) == name; }

// Whether `folder` holds what makes Git take it as a repository's folder, counting `adding` (the
// name of the entry a write would make in it, if any) as already there.
bool git_by_contents(const fs::path& folder, std::string_view adding = {})
{
    auto has = [&](std::string_view name) {
        return (!adding.empty() && same_name(adding, ampora::text::lower_case(name))) || present(folder / name);
    };
    return has("HEAD") && (has("commondir") || (has("objects") && has("refs")));
}

// The parts that follow the project's own: "/p/a/b" below "/p" gives "a" and "b". Empty when the
// path is the project itself or lies elsewhere, which also switches off the later checks in
// guarded().
std::vector<fs::path> parts_below(const fs::path& path, const fs::path& project)
{
    if (!starts_with_folder(path, project))
        return {};
    auto rest = std::mismatch(project.begin(), project.end(), path.begin(), path.end()).second;
    return std::vector<fs::path>(rest, path.end());
}

// The nearest folder of the path that exists, the path itself when it is one.
std::optional<fs::path> existing_folder(fs::path path)
{
    while (true) {
        struct stat entry { };
        // A link is not taken as a folder, even one that leads to a folder; the search then goes
        // on with its parent.
        if (::lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode))
            return path;
        // The root is its own parent, so without this test the loop would not end there.
        if (!path.has_parent_path() || path.parent_path() == path)
            return std::nullopt;
        path = path.parent_path();
    }
}

}

// Checks run from cheap to costly: names, then folder contents, then the hooks folder, which may
// start Git. The path is walked from the top, so the entry returned by the first two checks is the
// outermost match of its kind.
std::optional<GuardedEntry> guarded(const fs::path& path, const fs::path& project, HooksFolderOf hooks_folder)
{
    fs::path built;
    for (const auto& part : path) {
        built /= part;
        if (git_folder_name(part.native()))
            return GuardedEntry { built, GuardedKind::GitFolder };
    }
    auto below = parts_below(path, project);
    built = project;
    for (const auto& part : below) {
        // Tests the folder before the part is added to it, counting that part as already made.
        // With "HEAD" and "objects" in "half", writing "half/refs/heads/main" supplies "refs" and
        // is guarded, while "half/config" is not.
        if (git_by_contents(built, part.native()))
            return GuardedEntry { built, GuardedKind::GitByContents };
        built /= part;
        if (agent_settings_name(part.native()))
            return GuardedEntry { built, GuardedKind::AgentSettings };
    }
    if (hooks_folder && !below.empty()) {
        // The folder of a new file may not exist yet, and Git can only be asked from one that
        // does.
        if (auto folder = existing_folder(path.parent_path())) {
            auto hooks = hooks_folder(*folder);
            if (hooks && starts_with_folder(path, *hooks))
                return GuardedEntry { *hooks, GuardedKind::GitHooks };
        }
    }
    return std::nullopt;
}

// Walks the project breadth first, so entries near its top are met before the budget is spent. The
// result has no duplicates and lists only what was found present.
std::vector<fs::path> guarded_entries(const fs::path& project, HooksFolderOf hooks_folder, size_t entry_budget)
{
    std::vector<fs::path> found;
    auto add = [&](const fs::path& entry) {
        if (std::ranges::find(found, entry) == found.end())
            found.push_back(entry);
    };
    auto add_settings_of = [&](const fs::path& git_folder) {
        for (auto name : git_folder_settings) {
            if (present(git_folder / name))
                add(git_folder / name);
        }
    };
    auto add_hooks_of = [&](const fs::path& folder) {
        if (!hooks_folder)
            return;
        auto hooks = hooks_folder(folder);
        // A hooks folder outside the project is left out, and so is one that is the project
        // itself, which would make the whole project read-only.
        if (hooks && starts_with_folder(*hooks, project) && *hooks != project && present(*hooks))
            add(*hooks);
    };
    // Asked before the walk because the project may lie inside a larger repository and hold no
    // ".git" of its own.
    add_hooks_of(project);
    std::deque<fs::path> folders { project };
    size_t looked = 0;
    while (!folders.empty() && looked < entry_budget) {
        fs::path folder = std::move(folders.front());
        folders.pop_front();
        if (git_by_contents(folder)) {
            // Not the person's own repository folder, which is named ".git": kept whole.
            if (folder == project)
                add_settings_of(folder);
            else
                add(folder);
            add_hooks_of(folder);
            // The folder is covered by what was just added, so its contents are not walked.
            continue;
        }
        std::error_code error;
        fs::directory_iterator listing(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && listing != fs::directory_iterator() && looked < entry_budget; listing.increment(error)) {
            ++looked;
            const fs::path& entry = listing->path();
            std::string name = entry.filename().native();
            std::error_code kind_error;
            // is_directory() follows links, so links are ruled out separately; this keeps the walk
            // from leaving the project or going in circles.
            bool is_folder = listing->is_directory(kind_error) && !listing->is_symlink(kind_error);
            // A ".git" folder gives only its settings entries, so commits can still be written. A
            // ".git" file or link is added itself, since it names where the repository lies.
            if (git_folder_name(name)) {
                if (is_folder)
                    add_settings_of(entry);
                else
                    add(entry);
                add_hooks_of(folder);
            } else if (agent_settings_name(name)) {
                add(entry);
            } else if (is_folder && !data_folder_name(name)) {
                // Matched folders are not queued, and neither is the data folder.
                folders.push_back(entry);
            }
        }
    }
    return found;
}

}
