// What an agent may not write without asking even inside its project: what Git reads as a
// repository's folder, settings or hooks wherever it lies, and the agent programs' own settings.
// A later turn, or the person's own Git or agent program, would take either as instructions to
// run commands or reach services. Edits of these ask as edits outside the project do, and the
// Bash sandbox keeps them read-only.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pellam_agent::policy {

enum class GuardedKind {
    // A ".git" folder or file, in any letter case.
    GitFolder,
    // A folder Git takes as a repository's folder by what it holds: "HEAD" beside "objects" and
    // "refs", or beside "commondir".
    GitByContents,
    // The folder a repository's core.hooksPath names.
    GitHooks,
    // A file or folder an agent program reads as its own settings, rules, hooks, tool servers,
    // commands, skills or plug-ins.
    AgentSettings,
};

// Names, in lower case, the agent programs read as their settings wherever they lie in a project:
// the person may start a program in any folder of it.
inline constexpr std::array<std::string_view, 8> agent_settings_names { ".claude", ".codex", ".agents",
    ".claude-plugin", ".codex-plugin", ".mcp.json", ".lsp.json", ".worktreeinclude" };

// The entries of a repository's folder that hold its settings and hooks: what a sandbox keeps
// read-only while commits, branches and the index stay writable.
inline constexpr std::array<std::string_view, 7> git_folder_settings { "config", "config.worktree", "hooks", "info",
    "commondir", "modules", "worktrees" };

struct GuardedEntry {
    // The guarded folder or file the written path lies in.
    std::filesystem::path entry;
    GuardedKind kind;
};

// The hooks folder Git would run hooks from for a repository found from `folder`, as an absolute
// path; none outside a repository or when Git cannot be asked.
using HooksFolderOf = std::optional<std::filesystem::path> (*)(const std::filesystem::path& folder);

// Why writing the resolved absolute `path` needs the person, or none. Only the parts below the
// project are looked at for folder names and contents, except ".git", which is looked for in
// every part.
[[nodiscard]] std::optional<GuardedEntry> guarded(
    const std::filesystem::path& path, const std::filesystem::path& project, HooksFolderOf hooks_folder);

// What of the list exists in the project now, for a sandbox fixed at a turn's start: the
// settings and hooks entries of every repository folder (by name or by contents), the hooks
// folders Git names, and the agent programs' settings. Looks at most `entry_budget` entries.
[[nodiscard]] std::vector<std::filesystem::path> guarded_entries(
    const std::filesystem::path& project, HooksFolderOf hooks_folder, size_t entry_budget = 20000);

}
