// End to end: the skill list and a skill's text for a project, from the project, the user's
// configuration and an enabled plugin, over the real program's loopback transport.
#include "support/running_program.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::write_file;

TEST(LocalSkillCommands, ListAndReadProjectUserAndPluginSkills)
{
    RunningProgram program({ { "CLAUDE_CONFIG_DIR", "" }, { "CODEX_HOME", "relative" } });
    auto created = program.invoke("library_create_project", { { "name", "Grid" }, { "color", "green" } });
    ASSERT_EQ(created.status, 200) << created.body;
    std::string project = created.json()["projects"][0]["id"];
    fs::path folder = fs::canonical(program.app_data()) / "Library" / "Grid";
    fs::path config = program.home() / ".claude";

    write_file(folder / ".claude/skills/brief/SKILL.md", "---\nname: Brief\n---\nKeep it short.\n");
    write_file(config / "skills/tone/SKILL.md", "Plain words.\n");
    write_file(config / "settings.json", R"({"enabledPlugins":{"charts@tools":true}})");
    fs::path installed = fs::canonical(config) / "plugins/cache/tools/charts/1.0.0";
    write_file(config / "plugins/installed_plugins.json",
        R"({"version":2,"plugins":{"charts@tools":[{"scope":"user","version":"1.0.0","installPath":")"
            + installed.string() + R"("}]}})");
    write_file(installed / "skills/bar/SKILL.md", "Bars.\n");
    write_file(program.home() / ".codex/skills/codex-only/SKILL.md", "Codex.\n");

    auto listed = program.invoke("list_local_skills", { { "project", project }, { "provider", "claude" } });
    ASSERT_EQ(listed.status, 200) << listed.body;
    Value skills = listed.json();
    ASSERT_EQ(skills.size(), 3u) << listed.body;
    EXPECT_EQ(ampora::json::write(skills[0]),
        R"({"id":"project-claude/brief","name":"Brief","source":"Project · .claude/skills/brief"})");
    EXPECT_EQ(skills[1]["id"], "user-claude/tone");
    EXPECT_EQ(skills[2]["name"], "charts:bar");
    EXPECT_EQ(skills[2]["source"], "Claude plugin · charts@tools 1.0.0 · skills/bar");

    auto codex = program.invoke("list_local_skills", { { "project", project }, { "provider", "codex" } });
    EXPECT_EQ(codex.json().size(), 1u) << codex.body;

    auto text = program.invoke("read_local_skill",
        { { "project", project }, { "provider", "claude" }, { "id", "project-claude/brief" }, { "name", "Brief" } });
    ASSERT_EQ(text.status, 200) << text.body;
    EXPECT_TRUE(text.json().get<std::string>().ends_with("\n\nKeep it short.\n")) << text.body;

    auto stale = program.invoke("read_local_skill",
        { { "project", project }, { "provider", "claude" }, { "id", "project-claude/brief" }, { "name", "Old" } });
    EXPECT_EQ(stale.body, "This skill changed or is unavailable. Choose a skill again.");
    auto unknown = program.invoke("list_local_skills", { { "project", "nope" }, { "provider", "claude" } });
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Unknown project");
}

}
