// The sweep after a sandboxed turn takes only what is new and empty in Git's and Claude's folders.
#include "agent/adapters/claude/sandbox_leftovers.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace pellam_agent::claude {

namespace fs = std::filesystem;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

TEST(SandboxLeftovers, RemovesOnlyNewEmptyEntriesAndNeverALock)
{
    TempFolder root;
    fs::path project = root.path();
    write_file(project / ".git" / "HEAD", "ref: refs/heads/main\n");
    write_file(project / ".git" / "person-empty", "");
    write_file(project / "nested" / ".git" / "config", "[core]\n");
    SandboxLeftovers leftovers(project, { project / "nested" / ".git" });

    for (const char* entry : { ".git/NOTES_MERGE_WORKTREE", ".git/lfs/tmp/.claude-sandbox-noreplace",
             ".claude/.cc-writes/.keep", "nested/.git/config.worktree", ".git/index.lock", "empty-beside.txt" })
        write_file(project / entry, "");
    fs::remove(project / ".claude" / ".cc-writes" / ".keep");
    write_file(project / ".git" / "COMMIT_EDITMSG", "made\n");
    leftovers.clear();

    for (const char* gone : { ".git/NOTES_MERGE_WORKTREE", ".git/lfs", ".claude", "nested/.git/config.worktree" })
        EXPECT_FALSE(fs::exists(project / gone)) << gone;
    for (const char* kept : { ".git/HEAD", ".git/person-empty", ".git/index.lock", ".git/COMMIT_EDITMSG",
             "empty-beside.txt", "nested/.git/config" })
        EXPECT_TRUE(fs::exists(project / kept)) << kept;
}

}
