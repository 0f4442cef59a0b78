/*
 * Checks which skills are listed and what text is read for one, using real files and links in a
 * temporary folder. Tests write SKILL.md files, build one program's roots from the project and
 * home paths, and pass them to discover or read. Listings are mostly compared as "id=name" strings
 * in order, so one comparison covers contents, order and repeats.
 */
#include "agent/project/local_skills/local_skills.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillon_lib::library::local_skills {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class LocalSkills : public ::testing::Test {
protected:
    fs::path project() const { return m_temp.path() / "Library" / "Project"; }
    fs::path home() const { return m_temp.path() / "home"; }
    fs::path outside() const { return m_temp.path() / "outside"; }

    std::vector<Root> claude() const { return roots(Provider::Claude, project(), home(), std::nullopt); }
    std::vector<Root> codex() const { return roots(Provider::Codex, project(), home(), std::nullopt); }

    static std::vector<std::string> ids(const std::vector<Skill>& skills)
    {
        std::vector<std::string> found;
        for (const auto& skill : skills)
            found.push_back(skill.id + "=" + skill.name);
        return found;
    }

    testing::TempFolder m_temp;
};

TEST_F(LocalSkills, ReadsFrontMatterNamesWithTheirRules)
{
    struct Case {
        const char* file;
        const char* listed; // nullptr: not a skill
    };
    // A byte order mark and CRLF line ends are accepted. Without front matter, or with an empty
    // name, the folder's name is used; the indented line counts as plain body. A repeated name
    // takes its last value. An opening line with no closing one, a slash or dollar sign in the
    // name, user-invocable set to FALSE even in capitals, and an empty file each mean no skill.
    const Case cases[] = {
        { "\xEF\xBB\xBF---\r\nname: 'Two Words'\r\n---\r\nBody\r\n", "Two Words" },
        { "plain body", "folder" },
        { "---\nname: x\nno closing line\n", nullptr },
        { "---\nname:\n---\nbody", "folder" },
        { "---\nname: first\nname: \"second\"\n---\nbody", "second" },
        { "---\nname: a/b\n---\nbody", nullptr },
        { "---\nname: cost$\n---\nbody", nullptr },
        { "---\nuser-invocable: FALSE\n---\nbody", nullptr },
        { " name: indented\n", "folder" },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(project() / ".claude");
        write_file(project() / ".claude" / "skills" / "folder" / "SKILL.md", c.file);
        auto found = discover(claude());
        if (!c.listed) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, "project-claude/folder");
        EXPECT_EQ(found[0].name, c.listed);
        EXPECT_EQ(found[0].source, "Project \u00B7 .claude/skills/folder");
    }
}

TEST_F(LocalSkills, UserInvocableFalseCountsOnlyForClaudeCode)
{
    write_file(project() / ".codex" / "skills" / "tool" / "SKILL.md", "---\nuser-invocable: false\n---\nbody");
    EXPECT_EQ(ids(discover(codex())), std::vector<std::string> { "project-codex/tool=tool" });
}

TEST_F(LocalSkills, NamesLongerThanTheLimitAreNoSkill)
{
    // A name of 160 bytes is kept and one of 161 drops the skill instead of being shortened. The
    // missing body does not matter for listing.
    write_file(project() / ".claude" / "skills" / "a" / "SKILL.md", "---\nname: " + std::string(160, 'n') + "\n---\n");
    write_file(project() / ".claude" / "skills" / "b" / "SKILL.md", "---\nname: " + std::string(161, 'n') + "\n---\n");
    EXPECT_EQ(ids(discover(claude())), std::vector<std::string> { "project-claude/a=" + std::string(160, 'n') });
}

TEST_F(LocalSkills, SkipsHiddenOversizedEmptyAndLinkedFiles)
{
    fs::path skills = project() / ".claude" / "skills";
    write_file(skills / ".hidden" / "SKILL.md", "body");
    write_file(skills / "largest" / "SKILL.md", std::string(131'072, 'x'));
    write_file(skills / "too-large" / "SKILL.md", std::string(131'073, 'x'));
    write_file(skills / "empty" / "SKILL.md", "");
    write_file(skills / "linked" / "SKILL.md", "body");
    // Raises the file's link count to two. The second name lies outside the skills folder, so
    // nothing but that count sets the file apart.
    fs::create_hard_link(skills / "linked" / "SKILL.md", m_temp.path() / "second-link");
    fs::create_directories(skills / "file-link");
    // The target is itself a listed skill, so it is the link as the last step, not the content,
    // that rules this one out.
    fs::create_symlink(skills / "largest" / "SKILL.md", skills / "file-link" / "SKILL.md");
    EXPECT_EQ(ids(discover(claude())), std::vector<std::string> { "project-claude/largest=largest" });
}

TEST_F(LocalSkills, FolderLinksMustStayInsideTheProject)
{
    fs::path skills = project() / ".claude" / "skills";
    write_file(outside() / "away" / "SKILL.md", "body");
    write_file(project() / "kept" / "SKILL.md", "body");
    fs::create_directories(skills);
    fs::create_symlink(outside() / "away", skills / "away");
    // The target lies outside .claude/skills but inside the project, and the project is the bound
    // that counts.
    fs::create_symlink(project() / "kept", skills / "kept");
    EXPECT_EQ(ids(discover(claude())), std::vector<std::string> { "project-claude/kept=kept" });
}

TEST_F(LocalSkills, ListsEveryRootInOrderWithoutDeduplication)
{
    // The same folder name under two roots gives two entries, told apart by the root part of the
    // id.
    for (const char* folder : { ".agents", ".codex" })
        write_file(project() / folder / "skills" / "same" / "SKILL.md", "body");
    write_file(home() / ".agents" / "skills" / "mine" / "SKILL.md", "body");
    write_file(home() / ".codex" / "skills" / "tuned" / "SKILL.md", "body");
    EXPECT_EQ(ids(discover(codex())),
        (std::vector<std::string> { "project-agents/same=same", "project-codex/same=same", "user-agents/mine=mine",
            "user-codex/tuned=tuned" }));
}

TEST_F(LocalSkills, ConfigurationOverrideReplacesTheUserFolder)
{
    write_file(m_temp.path() / "codex-home" / "skills" / "elsewhere" / "SKILL.md", "body");
    // The override is the configuration folder itself: skills lies directly under it, with no
    // .codex between, and the root's id stays user-codex.
    auto found = discover(roots(Provider::Codex, project(), home(), m_temp.path() / "codex-home"));
    EXPECT_EQ(ids(found), std::vector<std::string> { "user-codex/elsewhere=elsewhere" });
}

TEST_F(LocalSkills, ReadGivesTheFolderAndTheBodyAfterTheFrontMatter)
{
    write_file(project() / ".claude" / "skills" / "chart" / "SKILL.md", "---\nname: Chart\n---\nDraw it.\n");
    auto text = read(claude(), "project-claude/chart", "Chart");
    ASSERT_TRUE(text) << text.error().message;
    // The text gives the folder's resolved path, so the expected value is resolved too, in case
    // the temporary folder is reached through a link.
    fs::path real = fs::canonical(project() / ".claude" / "skills" / "chart");
    EXPECT_EQ(*text,
        "Skill directory: \"" + real.string()
            + "\"\nResolve this skill\u2019s relative resources from that directory. Use the current tool and "
              "approval settings when reading resources or running helpers.\n\nDraw it.\n");
}

TEST_F(LocalSkills, ReadRefusesWhatNoLongerMatchesTheListing)
{
    fs::path skills = project() / ".claude" / "skills";
    write_file(skills / "renamed" / "SKILL.md", "---\nname: New\n---\nbody");
    write_file(skills / "matter-only" / "SKILL.md", "---\nname: Only\n---\n");
    write_file(skills / "binary" / "SKILL.md", "---\nname: Binary\n---\n\xFF\xFE");
    struct Case {
        const char* id;
        const char* name;
    };
    // In turn: the name on disk is New, not Old; nothing follows the front matter; bytes FF and FE
    // cannot occur in UTF-8; the folder does not exist; the id has no slash to part root from
    // folder; no root has that id.
    for (auto [id, name] : { Case { "project-claude/renamed", "Old" }, Case { "project-claude/matter-only", "Only" },
             Case { "project-claude/binary", "Binary" }, Case { "project-claude/gone", "gone" },
             Case { "no-slash", "x" }, Case { "unknown-root/renamed", "New" } }) {
        SCOPED_TRACE(id);
        auto text = read(claude(), id, name);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, skill_unavailable_text);
    }
    // Listing is looser than reading: renamed, matter-only and binary all appear here, though read
    // refused them above.
    EXPECT_EQ(discover(claude()).size(), 3u);
}

}
}
