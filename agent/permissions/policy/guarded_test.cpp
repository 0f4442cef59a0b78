// The guarded list as a table over one real tree: agent programs' settings in any folder and case,
// repository folders by name and by contents (also the write that completes one), a hooks folder
// named by Git, and the neighbours that stay plain edits; then what a sandbox is given of it, and
// the hooks folder asked of the real Git.
#include "agent/permissions/policy/git_hooks_folder.h"
#include "agent/permissions/policy/guarded.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pellam_agent::policy {

namespace fs = std::filesystem;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

namespace {

// The hooks folder a repository's core.hooksPath names, for every folder of the tree.
fs::path named_hooks;
// Stands in for git_hooks_folder() so the table starts no process. HooksFolderOf is a plain
// function pointer, which a capturing lambda cannot become, so the answer lives in a variable
// outside the fixture.
std::optional<fs::path> hooks_of_tree(const fs::path&) { return named_hooks; }

// Builds a fresh tree for each test, with complete repository folders, near misses and settings at
// several depths. Both fixture tests use the same tree, so a new entry here may also have to be
// added to the expected list of the sandbox test.
class GuardedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set again for each test because the project lies in that test's own temporary folder.
        named_hooks = project / ".githooks";
        write_file(project / "notes.txt", "n");
        // "planted" has all three entries that make a repository folder, without being named
        // ".git".
        write_file(project / "planted" / "HEAD", "ref: refs/heads/main\n");
        fs::create_directories(project / "planted" / "objects");
        fs::create_directories(project / "planted" / "refs");
        // "refs" is missing on purpose: the folder becomes a repository only through a write that
        // creates it.
        write_file(project / "half" / "HEAD", "ref: refs/heads/main\n");
        fs::create_directories(project / "half" / "objects");
        // The second form Git accepts, "HEAD" beside "commondir", with no "objects" or "refs".
        write_file(project / "worktree" / "HEAD", "ref: refs/heads/main\n");
        write_file(project / "worktree" / "commondir", "../.git\n");
        write_file(project / "lonely" / "HEAD", "x");
        write_file(project / "nested" / ".git" / "config", "[core]\n");
        fs::create_directories(project / "nested" / ".git" / "hooks");
        fs::create_directories(project / "nested" / ".git" / "info");
        write_file(project / "deep" / "a" / ".codex" / "config.toml", "");
        write_file(project / ".mcp.json", "{}");
        // Here ".git" is a file, so the sandbox list must hold the file itself rather than entries
        // below it.
        write_file(project / "linked" / ".git", "gitdir: ../planted\n");
        fs::create_directories(project / ".githooks");
        // Settings inside the data folder, which the walk does not enter; they must be absent from
        // the sandbox list.
        write_file(project / ".pellam" / ".claude" / "settings.json", "{}");
    }

    // Must stay declared before `project`, whose initializer reads it; members are initialized in
    // the order of their declaration.
    TempFolder root;
    fs::path project = root.path() / "project";
};

}

// Runs guarded() over paths that mostly do not exist in the tree, since a verdict is needed before
// a file is written. The rows without a kind are neighbours that must stay plain edits, such as
// "src/codex/config.toml", whose folder lacks the dot.
TEST_F(GuardedTree, NamesWhatAnEditMayNotChangeUnasked)
{
    using enum GuardedKind;
    struct Case {
        std::string path;
        std::optional<GuardedKind> kind;
        // The guarded entry, relative to the project.
        std::string entry;
    };
    const Case cases[] = {
        { ".codex/config.toml", AgentSettings, ".codex" },
        { ".codex/rules/default.rules", AgentSettings, ".codex" },
        { ".codex/hooks.json", AgentSettings, ".codex" },
        { ".claude/settings.json", AgentSettings, ".claude" },
        { ".claude/settings.local.json", AgentSettings, ".claude" },
        { ".claude/commands/deploy.md", AgentSettings, ".claude" },
        { ".claude/agents/helper.md", AgentSettings, ".claude" },
        { "sub/.Claude/hooks/stop.sh", AgentSettings, "sub/.Claude" },
        { ".mcp.json", AgentSettings, ".mcp.json" },
        { "tools/.MCP.json", AgentSettings, "tools/.MCP.json" },
        { ".lsp.json", AgentSettings, ".lsp.json" },
        { ".agents/skills/x/SKILL.md", AgentSettings, ".agents" },
        { ".claude-plugin/marketplace.json", AgentSettings, ".claude-plugin" },
        { ".git/config", GitFolder, ".git" },
        { "nested/.git/hooks/pre-commit", GitFolder, "nested/.git" },
        { "x/.GIT", GitFolder, "x/.GIT" },
        { "planted/config", GitByContents, "planted" },
        { "planted/hooks/pre-commit", GitByContents, "planted" },
        { "half/refs/heads/main", GitByContents, "half" },
        { "worktree/config.worktree", GitByContents, "worktree" },
        { ".githooks/pre-commit", GitHooks, ".githooks" },
        { "lonely/config", std::nullopt, "" },
        { "half/config", std::nullopt, "" },
        { "notes.txt", std::nullopt, "" },
        { "AGENTS.md", std::nullopt, "" },
        { "CLAUDE.md", std::nullopt, "" },
        { ".gitattributes", std::nullopt, "" },
        { ".gitmodules", std::nullopt, "" },
        { ".github/workflows/ci.yml", std::nullopt, "" },
        { "src/codex/config.toml", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        auto found = guarded(project / c.path, project, hooks_of_tree);
        // Stops the test when a verdict is missing or unexpected; otherwise the kind of a row
        // without one would be read below.
        ASSERT_EQ(found.has_value(), c.kind.has_value()) << c.path;
        if (!found)
            continue;
        EXPECT_EQ(found->kind, *c.kind) << c.path;
        // The entry is the guarded folder, not the file written: "nested/.git/hooks/pre-commit"
        // must give "nested/.git".
        EXPECT_EQ(found->entry, project / c.entry) << c.path;
    }
    // Without Git asked, a hooks folder is no longer known.
    EXPECT_FALSE(guarded(project / ".githooks" / "pre-commit", project, nullptr));
}

// Compares the full list, so an extra entry fails as a missing one does. "half" and "lonely" must
// not appear, and "nested/.git" shows up only through its settings. ".githooks" is expected once
// although the hooks function gives it for every folder asked.
TEST_F(GuardedTree, GivesTheSandboxEveryGuardedEntryThatExists)
{
    auto found = guarded_entries(project, hooks_of_tree);
    // Folder listings come in no fixed order, so both lists are sorted before they are compared.
    std::ranges::sort(found);
    std::vector<fs::path> expected { project / ".githooks", project / ".mcp.json", project / "deep" / "a" / ".codex",
        project / "linked" / ".git", project / "nested" / ".git" / "config", project / "nested" / ".git" / "hooks",
        project / "nested" / ".git" / "info", project / "planted", project / "worktree" };
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);
}

// Checks the command line and the reading of its output against the installed Git, which must be
// on the PATH.
TEST(GitHooksFolder, FollowsCoreHooksPathOfTheRealGit)
{
    TempFolder root;
    fs::path repository = root.path() / "repo";
    fs::create_directories(repository / "src");
    // The lambda returns nothing, as ASSERT_EQ requires; a failed command ends only the lambda,
    // and the test goes on with the failure recorded.
    auto git = [&](const std::string& arguments) {
        std::string command = "git -C '" + repository.string() + "' " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    git("init -q");
    // Asked from a subfolder, to show that Git finds the repository above it and still answers
    // with an absolute path.
    EXPECT_EQ(git_hooks_folder(repository / "src"), repository / ".git" / "hooks");
    git("config core.hooksPath .githooks");
    // The relative setting is resolved against the top of the repository, not against "src". The
    // folder was never created, so the answer does not depend on its existence.
    EXPECT_EQ(git_hooks_folder(repository / "src"), repository / ".githooks");
    // The parent of the repository belongs to none, so Git exits with an error and the result is
    // empty.
    EXPECT_EQ(git_hooks_folder(root.path()), std::nullopt);
}

}
