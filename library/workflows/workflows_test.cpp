// Tests of the built-in workflow texts, their seeding into a new project and the guarded save.
#include "library/workflows/workflows.h"

#include "library/testing/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::workflows {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

constexpr std::string_view changed = "This workflow file changed. Reopen the editor to load the saved version.";

files::Dir open_folder(const fs::path& path)
{
    fs::create_directories(path);
    auto dir = files::Dir::root(path, files::Create::Yes);
    if (!dir || !*dir)
        throw std::runtime_error("cannot open " + path.string());
    return std::move(**dir);
}

TEST(Workflows, BuiltInTextsHaveTheirExactSizesAndEndings)
{
    const std::pair<size_t, size_t> sizes[] = { { 679, 252 }, { 136, 48 }, { 1562, 328 } };
    for (size_t i = 0; i < 3; ++i) {
        const BuiltIn& row = built_in()[i];
        EXPECT_EQ(row.instructions.size(), sizes[i].first) << row.name;
        EXPECT_EQ(row.template_text.size(), sizes[i].second) << row.name;
        EXPECT_TRUE(row.instructions.ends_with(".\n") && !row.instructions.ends_with("\n\n")) << row.name;
    }
    EXPECT_EQ(built_in()[1].template_text, "## Agreement\n\n## Differences\n\n## Open questions\n");
    EXPECT_NE(built_in()[0].instructions.find("snapshot\u2019s Saved time"), std::string_view::npos);
    EXPECT_NE(built_in()[2].instructions.find("Snapshots \u2192 Infrastructure"), std::string_view::npos);
}

TEST(Workflows, ANewProjectHoldsAllSixFilesByteForByte)
{
    LibraryFolder folder;
    ASSERT_TRUE(folder.library().create("Alpha", "blue"));
    fs::path pellam = folder.root() / "Alpha/.pellam";
    for (const BuiltIn& row : built_in()) {
        EXPECT_EQ(read_file(pellam / "skills" / row.name / "SKILL.md"), row.instructions);
        EXPECT_EQ(read_file(pellam / "templates" / (std::string(row.name) + ".md")), row.template_text);
    }
    // Seeding again refuses to overwrite what is there.
    EXPECT_FALSE(seed(open_folder(pellam)));
}

TEST(Workflows, SaveChecksTheExpectedTextAndWritesOnlyThen)
{
    LibraryFolder folder;
    fs::path pellam = folder.root() / "P/.pellam";
    files::Dir dir = open_folder(pellam);
    const BuiltIn& compare = built_in()[1];

    // A missing file stands for its built-in text and is created on the first save.
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, "stale", "x").error().message, changed);
    EXPECT_FALSE(fs::exists(pellam / "templates/compare.md"));
    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Template, compare.template_text, "first"));
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "first");

    // A second save with the text read before the first one is refused and changes nothing.
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, compare.template_text, "second").error().message, changed);
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "first");
    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Template, "first", "second"));
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "second");

    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Instructions, compare.instructions, "do"));
    EXPECT_EQ(read_file(pellam / "skills/compare/SKILL.md"), "do");
    EXPECT_EQ(load(dir).at("compare").instructions, "do");
    EXPECT_EQ(load(dir).at("deliverable").instructions, built_in()[0].instructions);
}

TEST(Workflows, SaveRefusals)
{
    LibraryFolder folder;
    fs::path pellam = folder.root() / "P/.pellam";
    files::Dir dir = open_folder(pellam);
    const BuiltIn& compare = built_in()[1];
    EXPECT_EQ(save_part(dir, "summary", WorkflowPart::Template, "", "x").error().message, "Unknown workflow");
    EXPECT_TRUE(save_part(dir, "compare", WorkflowPart::Template, compare.template_text, std::string(file_limit, 'a')));
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, std::string(file_limit, 'a'), std::string(file_limit + 1, 'a'))
                  .error()
                  .message,
        "Workflow files must be 128 KiB or smaller");
    write_file(pellam / "templates/compare.md", "\xff");
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, "\xff", "x").error().message,
        "stream did not contain valid UTF-8");
}

TEST(Workflows, LibrarySaveNeedsTheProjectAndItsHiddenFolder)
{
    LibraryFolder folder;
    auto snapshot = folder.library().create("Alpha", "blue");
    ASSERT_TRUE(snapshot);
    std::string id = snapshot->projects.at(0).id;
    EXPECT_EQ(folder.library().save_workflow("nope", "compare", WorkflowPart::Template, "", "x").error().message,
        "Unknown project");
    ASSERT_TRUE(folder.library().save_workflow(id, "compare", WorkflowPart::Template, built_in()[1].template_text, "new"));
    EXPECT_EQ(folder.snapshot().workflows.at(id).at("compare").template_text, "new");
}

}
}
