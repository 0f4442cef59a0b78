// Placement and decisions over one real tree: a project with its hidden folder, links that stay
// inside, lead elsewhere, point into the hidden folder or dangle, a link to the project itself, a
// Git folder and a hard link of a file elsewhere.
#include "agent/permissions/policy/decide.h"
#include "agent/permissions/policy/place.h"

#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellam_agent::policy {

namespace fs = std::filesystem;
namespace json = ampora::json;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

namespace {

class PolicyTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(project / "notes.txt", "n");
        write_file(project / "sub" / "a.txt", "a");
        write_file(project / ".pellam" / "data.json", "{}");
        fs::create_directories(project / "x");
        write_file(root.path() / "elsewhere" / "file.txt", "e");
        fs::create_directory_symlink(project / "sub", project / "link_in");
        fs::create_directory_symlink(root.path() / "elsewhere", project / "link_out");
        fs::create_directory_symlink(project / ".pellam", project / "link_data");
        fs::create_symlink(root.path() / "missing", project / "link_dangling");
        fs::create_directory_symlink(project, root.path() / "via");
        write_file(project / ".git" / "config", "[core]");
        fs::create_hard_link(root.path() / "elsewhere" / "file.txt", project / "linked.txt");
        write_file(project / "twin_a.txt", "t");
        fs::create_hard_link(project / "twin_a.txt", project / "sub" / "twin_b.txt");
        fs::create_hard_link(project / ".git" / "config", project / "git_twin.txt");
        fs::create_hard_link(project / ".pellam" / "data.json", project / "data_twin.json");
    }

    TempFolder root;
    fs::path project = root.path() / "project";
    fs::path via = root.path() / "via";
    fs::path elsewhere = root.path() / "elsewhere";
};

json::Value input(std::string_view text) { return json::Value::parse(text); }

std::string describe(const Decision& decision)
{
    return std::visit(
        [](const auto& d) -> std::string {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, Allow>)
                return "allow";
            else if constexpr (std::is_same_v<D, AllowWithInput>)
                return "allow " + d.input.dump();
            else if constexpr (std::is_same_v<D, Refuse>)
                return "refuse " + d.message;
            else
                return "ask " + d.kind + (d.target ? " " + *d.target : "");
        },
        decision);
}

}

TEST(PlainName, RefusesEmptyDotsWhiteSpaceAndHiddenCharacters)
{
    EXPECT_TRUE(plain_name("notes.txt"));
    EXPECT_TRUE(plain_name("Übersicht 2026"));
    for (std::string_view part : { "", ".", "..", " a", "a\u00a0", "a$b", "a\\b", "a\u200bb", "a\x7f", "\xff" })
        EXPECT_FALSE(plain_name(part)) << part;
    EXPECT_FALSE(plain_name(std::string_view("a\0b", 3)));
}

TEST(PlainParts, AcceptOnlyPlainPathsBelowAPlainProject)
{
    fs::path project = "/home/p/work";
    EXPECT_EQ(plain_parts("/home/p/work", project), std::vector<std::string> {});
    EXPECT_EQ(plain_parts("/home/p/work/a/b", project), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(plain_parts("a/b", project), (std::vector<std::string> { "a", "b" }));
    for (std::string_view text : { "", "~/a", "~user/a", "a//b", "a/", "/home/p/work/", "/home/p/workshop/a",
             "/etc/passwd", "./a", "a/../b", "$HOME/a", "a\\b" })
        EXPECT_FALSE(plain_parts(text, project)) << text;
    EXPECT_FALSE(plain_parts("a", "/"));
    EXPECT_FALSE(plain_parts("a", "/home/p/work/"));
    EXPECT_FALSE(plain_parts("a", "relative/work"));
}

TEST(BelowProject, GivesTheRestOnlyBelowTheFolder)
{
    EXPECT_EQ(below_project("/p/w", "/p/w"), "");
    EXPECT_EQ(below_project("/p/w/a/b", "/p/w"), "a/b");
    EXPECT_EQ(below_project("/p/wx/a", "/p/w"), "/p/wx/a");
    EXPECT_EQ(below_project("a/b", "/p/w"), "a/b");
}

TEST_F(PolicyTree, PlacesPathsThroughTheTree)
{
    struct Case {
        std::string path;
        Place expected;
    };
    std::vector<Case> cases {
        { project.native(), Inside {} },
        { project.native() + "/", Unclear {} },
        { "notes.txt", Inside {} },
        { "sub/a.txt", Inside {} },
        { "missing/deeper/file", Inside {} },
        { "link_in/a.txt", Inside {} },
        { "link_out/file.txt", Outside { (elsewhere / "file.txt").native() } },
        { "link_out/new/deeper", Outside { (elsewhere / "new" / "deeper").native() } },
        { "link_data/data.json", DataFolder {} },
        { "link_dangling/x", Unclear {} },
        { ".pellam/data.json", DataFolder {} },
        { ".PELLAM", DataFolder {} },
        { "x/../.PELLAM/f", DataFolder {} },
        { "x/../notes.txt", Unclear {} },
        { "my-pellam-notes/../a", DataFolder {} },
        { "~/a", Unclear {} },
        { "~user/a", Unclear {} },
        { "a//b", Unclear {} },
        { "sub/", Unclear {} },
        { "$HOME", Unclear {} },
        { "a\\b", Unclear {} },
        { std::string("a\0b", 3), Unclear {} },
        { "a\u200bb", Unclear {} },
        { (elsewhere / "file.txt").native(), Outside { (elsewhere / "file.txt").native() } },
        { (via / "notes.txt").native(), Inside {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(place(c.path, project), c.expected) << c.path;
}

TEST_F(PolicyTree, AProjectReachedThroughALinkHasItsLinkTargetsOutside)
{
    // Links inside resolve to canonical paths, which do not begin with the linked name.
    EXPECT_EQ(place("notes.txt", via), Place(Inside {}));
    EXPECT_EQ(place("link_in/a.txt", via), Place(Outside { (project / "sub" / "a.txt").native() }));
    EXPECT_EQ(place("link_data/data.json", via), Place(DataFolder {}));
}

TEST_F(PolicyTree, ThroughExistingResolvesTheLongestExistingAncestor)
{
    EXPECT_EQ(through_existing(project / "link_out" / "new" / "file", project), elsewhere / "new" / "file");
    EXPECT_EQ(through_existing(project / "notes.txt", project), project / "notes.txt");
    EXPECT_EQ(through_existing(via / "x" / ".." / "sub", project), project / "sub");
    EXPECT_FALSE(through_existing(project / "link_dangling", project));
    EXPECT_FALSE(through_existing(project / "link_dangling" / "x", project));
    EXPECT_FALSE(through_existing(project / "notes.txt" / "below", project));
    EXPECT_FALSE(through_existing(project / "nowhere" / ".." / "a", project));
}

TEST_F(PolicyTree, DecisionTable)
{
    std::string data = "refuse " + std::string(data_message);
    std::string unclear = "refuse " + std::string(unclear_message);
    std::string exclusion(data_exclusion_glob);
    quillon_lib::testing::ScopedVariable home("HOME", elsewhere.string());
    struct Case {
        std::string tool;
        std::string input;
        std::string expected;
    };
    std::vector<Case> cases {
        { "mcp__pellam__list_energy_snapshots", "{}", "allow" },
        { "mcp__pellam__", "{}", "allow" },
        { "mcp__pellam__archive_energy_snapshot", "{}", "ask edit" },
        { "mcp__pellam__import_sources", "{}", "ask outside" },
        { "mcp__other__list", "{}", "ask other" },
        { "LS", "{}", "allow" },
        { "LS", R"({"path":"link_out"})", "ask outside " + elsewhere.native() },
        { "Read", "{}", "ask outside" },
        { "Read", R"("notes.txt")", "ask outside" },
        { "Read", R"({"file_path":"notes.txt"})", "allow" },
        { "Read", R"({"file_path":".pellam/data.json"})", "ask pellam-data" },
        { "Read", R"({"file_path":"link_data/data.json"})", "ask pellam-data" },
        { "Read", R"({"file_path":")" + elsewhere.native() + R"(/file.txt"})",
            "ask outside " + elsewhere.native() + "/file.txt" },
        { "Glob", R"({"pattern":"*.txt"})", "allow" },
        { "Glob", R"({"pattern":".p*"})", "ask pellam-data" },
        { "Glob", R"({"pattern":"../*"})", "ask outside" },
        { "Glob", R"({"path":"link_out","pattern":"*"})", "ask outside " + elsewhere.native() },
        { "Grep", R"({"pattern":"x"})", R"(allow {"pattern":"x","glob":")" + exclusion + R"("})" },
        { "Grep", R"({"pattern":"x","glob":null})", R"(allow {"pattern":"x","glob":")" + exclusion + R"("})" },
        { "Grep", R"({"pattern":"x","glob":"  "})", R"(allow {"pattern":"x","glob":")" + exclusion + R"("})" },
        { "Grep", R"({"pattern":"x","glob":"*.rs  "})", R"(allow {"pattern":"x","glob":"*.rs )" + exclusion + R"("})" },
        { "Grep", R"({"pattern":"x","glob":" *.rs"})", "ask outside" },
        { "Grep", R"({"pattern":"x","glob":7})", "ask other" },
        { "Grep", R"({"pattern":"x","glob":".{a,pellam}"})", "ask pellam-data" },
        { "Grep", R"({"pattern":"x","path":".pellam"})", "ask pellam-data" },
        { "Write", R"({"file_path":"new.txt"})", "ask edit" },
        { "Write", R"({"file_path":".pellam/x"})", data },
        { "Write", R"({"file_path":".PeLLaM/x"})", data },
        { "Write", R"({"file_path":"x/../.PELLAM/f"})", data },
        { "Write", R"({"file_path":"link_data/f"})", data },
        { "Write", R"({"file_path":" .pellam/f"})", data },
        { "Write", R"({"file_path":""})", unclear },
        { "Write", R"({"file_path":"~root/f"})", unclear },
        { "Write", R"({"file_path":"link_dangling"})", unclear },
        { "Write", R"({"file_path":"~/notes.md"})", "ask outside " + elsewhere.native() + "/notes.md" },
        { "Write", R"({"file_path":"link_out/f"})", "ask outside " + elsewhere.native() + "/f" },
        { "Write", R"({"file_path":"pellam$x"})", "ask outside " + project.native() + "/pellam$x" },
        { "Edit", R"("notes.txt")", "ask edit" },
        { "Edit", R"({"file_path":"notes.txt"})", "ask edit" },
        { "Edit", R"({"file_path":"linked.txt"})", "ask outside " + elsewhere.native() + "/file.txt" },
        { "Write", R"({"file_path":")" + project.native() + R"(/linked.txt"})",
            "ask outside " + elsewhere.native() + "/file.txt" },
        { "Edit", R"({"file_path":"twin_a.txt"})", "ask edit" },
        { "Edit", R"({"file_path":"git_twin.txt"})", "ask outside " + project.native() + "/.git/config" },
        { "Edit", R"({"file_path":"data_twin.json"})", data },
        { "Write", R"({"file_path":"/proc/self/cwd/notes.txt"})", "ask edit" },
        { "Write", R"({"file_path":"/proc/thread-self/cwd/.git/config"})",
            "ask outside " + project.native() + "/.git/config" },
        { "Write", R"({"file_path":"/proc/self/root)" + elsewhere.native() + R"(/f"})",
            "ask outside " + elsewhere.native() + "/f" },
        { "Write", R"({"file_path":"/proc/self/fd/1"})", unclear },
        { "Write", R"({"file_path":"/dev/stdout"})", unclear },
        { "Read", R"({"file_path":"/proc/self/cwd/notes.txt"})", "allow" },
        { "Read", R"({"file_path":"/proc/self/environ"})", "ask outside" },
        { "Write", R"({"file_path":".codex/config.toml"})", "ask outside " + project.native() + "/.codex/config.toml" },
        { "Write", R"({"file_path":".claude/settings.json"})",
            "ask outside " + project.native() + "/.claude/settings.json" },
        { "Write", R"({"file_path":"AGENTS.md"})", "ask edit" },
        { "Write", R"({"file_path":".git/config"})", "ask outside " + project.native() + "/.git/config" },
        { "Write", R"({"file_path":".git/hooks/pre-commit"})",
            "ask outside " + project.native() + "/.git/hooks/pre-commit" },
        { "Write", R"({"file_path":"sub/.Git/hooks/post-checkout"})",
            "ask outside " + project.native() + "/sub/.Git/hooks/post-checkout" },
        { "Write", R"({"file_path":"x/.git"})", "ask outside " + project.native() + "/x/.git" },
        { "Write", R"({"file_path":"sub/.github/ci.yml"})", "ask edit" },
        { "MultiEdit", R"({"file_path":7})", "ask edit" },
        { "NotebookEdit", R"({"notebook_path":"sub/n.ipynb"})", "ask edit" },
        { "NotebookEdit", R"({"notebook_path":".pellam/n.ipynb"})", data },
        { "Bash", R"({"command":"ls"})", "ask command" },
        { "BashOutput", "{}", "ask command" },
        { "KillShell", "{}", "ask command" },
        { "WebFetch", "{}", "ask web" },
        { "WebSearch", "{}", "ask web" },
        { "TodoWrite", "{}", "ask other" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(decide(c.tool, input(c.input), project)), c.expected) << c.tool << " " << c.input;
}

}
