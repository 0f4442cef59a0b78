// Tests of the built-in workflow texts, their seeding into a new project and the guarded save.
#include "library/workflows/workflows.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::workflows {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Must equal the Stale message in save_part letter for letter, since the tests compare whole
// messages.
constexpr std::string_view changed = "This workflow file changed. Reopen the editor to load the saved version.";

// Creates the directories first, so a test can work in a ".pellam" folder that no library call has
// seeded. It throws because GoogleTest's ASSERT macros only work in functions that return void.
files::Dir open_folder(const fs::path& path)
{
    fs::create_directories(path);
    auto dir = files::Dir::root(path, files::Create::Yes);
    // The result can hold an error or an empty optional, and either one ends the test.
    if (!dir || !*dir)
        throw std::runtime_error("cannot open " + path.string());
    return std::move(**dir);
}

TEST(Workflows, BuiltInTextsHaveTheirExactSizesAndEndings)
{
    // Each pair is the size of the instructions and of the template, in table order. Sizes are in
    // bytes, so the curly apostrophe and the arrow count three each.
    const std::pair<size_t, size_t> sizes[] = { { 679, 252 }, { 136, 48 }, { 1562, 328 } };
    for (size_t i = 0; i < 3; ++i) {
        const BuiltIn& row = built_in()[i];
        EXPECT_EQ(row.instructions.size(), sizes[i].first) << row.name;
        EXPECT_EQ(row.template_text.size(), sizes[i].second) << row.name;
        // Each text of instructions must end in a full stop and exactly one newline; a blank line
        // at the end would fail.
        EXPECT_TRUE(row.instructions.ends_with(".\n") && !row.instructions.ends_with("\n\n")) << row.name;
    }
    EXPECT_EQ(built_in()[1].template_text, "## Agreement\n\n## Differences\n\n## Open questions\n");
    // The two characters outside ASCII are written as escapes here, so the check does not rest on
    // how an editor saved them in this file.
    EXPECT_NE(built_in()[0].instructions.find("snapshot\u2019s Saved time"), std::string_view::npos);
    EXPECT_NE(built_in()[2].instructions.find("Snapshots \u2192 Infrastructure"), std::string_view::npos);
}

// The second copy is deliberate: an accidental edit of the table shows up as a difference. An
// intended change of wording has to be made in both places, and in the sizes above.
TEST(Workflows, BuiltInTextsAreExact)
{
    // Typed apart from the table they check, paragraph by paragraph.
    const std::tuple<std::string_view, std::string_view, std::string_view> texts[] = {
        { "deliverable",
            "Create the requested deliverable from the attached originals. Follow the requested format.\n\n"
            "For a standalone visualization, save a .d3.js file in the new deliverables folder. Use the supplied D3 "
            "runtime. Give the chart or map the available space. Use short labels, units and annotations to make the "
            "visual understandable on its own. Include a compact source and coverage caption. Use Markdown when the "
            "user requests accompanying analysis.\n\n"
            "For an HTML report, save a standalone HTML file with inline graphics. Preserve the data source, reporting "
            "period, units, snapshot\u2019s Saved time and coverage. Give each deliverable a descriptive name. Link to "
            "the saved file in your reply.\n",
            "Title the deliverable with the measurement and period. For a visualization, lead with the chart or map. "
            "Label the readings. Put the source and coverage in a short caption. For a Markdown analysis, explain the "
            "findings and cite the supporting readings.\n" },
        { "compare",
            "Compare the attached material. Identify points of agreement, discrepancies and missing information. "
            "Attribute each finding to a source.\n",
            "## Agreement\n\n"
            "## Differences\n\n"
            "## Open questions\n" },
        { "infrastructure",
            "Review the infrastructure database with the user. Use the scope they give. If the scope is unclear, ask "
            "which country, asset type or named facility to check. For a large review, agree on the first group of "
            "records.\n\n"
            "Use find_infrastructure_assets to read saved records and their revision numbers. Page through results in "
            "the agreed scope. Match each facility by ID, name and location. Check the operator, regulator or an "
            "official register. Open the source and record its URL and publication date or edition. If you cannot "
            "access a source, ask the user for it or mark the field unverified. Daily market readings do not establish "
            "installed capacity or operating status.\n\n"
            "Show the saved and proposed values side by side. Include units and source dates. Flag conflicting sources "
            "and missing fields. Keep an unknown capacity as null. Ask which corrections the user wants to submit "
            "unless they have already specified them.\n\n"
            "Call propose_infrastructure_asset for each chosen correction. Send the complete record, its stable ID and "
            "the expectedRevision returned by the search. Preserve fields outside the correction. For a new facility, "
            "check for duplicates and use expectedRevision 0. Give the reason and evidence for each change. If the "
            "stored revision changes, reread it and show the revised difference.\n\n"
            "Report the returned proposal IDs. Direct the user to Snapshots \u2192 Infrastructure to accept or dismiss "
            "each proposal. It stays pending until the user accepts it. Leave database files unchanged. Summarize the "
            "records checked and list any checks that remain open.\n",
            "For a scope question, ask only for the missing detail.\n\n"
            "For findings, name the location and the number of records checked. List each changed field with the "
            "facility name, saved value, proposed value, unit and dated source link. List unresolved records "
            "separately.\n\n"
            "After submitting proposals, list their IDs and pending status.\n" },
    };
    // Stops the test if the number of workflows changes, because the loop below is fixed at three
    // rows.
    ASSERT_EQ(built_in().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& [name, instructions, template_text] = texts[i];
        EXPECT_EQ(built_in()[i].name, name);
        EXPECT_EQ(built_in()[i].instructions, instructions) << name;
        EXPECT_EQ(built_in()[i].template_text, template_text) << name;
    }
}

// Goes through the library's create rather than calling seed directly, so it also shows that
// creating a project writes the files.
TEST(Workflows, ANewProjectHoldsAllSixFilesByteForByte)
{
    LibraryFolder folder;
    ASSERT_TRUE(folder.library().create("Alpha", "blue"));
    fs::path pellam = folder.root() / "Alpha/.pellam";
    // Three workflows with two files each give the six files. Paths are spelled out here instead
    // of being taken from the code under test.
    for (const BuiltIn& row : built_in()) {
        EXPECT_EQ(read_file(pellam / "skills" / row.name / "SKILL.md"), row.instructions);
        EXPECT_EQ(read_file(pellam / "templates" / (std::string(row.name) + ".md")), row.template_text);
    }
    // Seeding again refuses to overwrite what is there.
    EXPECT_FALSE(seed(open_folder(pellam)));
}

// The steps build on each other: each save leaves the text that the next one must expect, so their
// order cannot be changed freely.
TEST(Workflows, SaveChecksTheExpectedTextAndWritesOnlyThen)
{
    // The project folder is made by hand and not by the library, so it starts without workflow
    // files and the built-in texts apply.
    LibraryFolder folder;
    fs::path pellam = folder.root() / "P/.pellam";
    files::Dir dir = open_folder(pellam);
    const BuiltIn& compare = built_in()[1];

    // A missing file stands for its built-in text and is created on the first save.
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, "stale", "x").error().message, changed);
    // A refused save must not create the file either.
    EXPECT_FALSE(fs::exists(pellam / "templates/compare.md"));
    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Template, compare.template_text, "first"));
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "first");

    // A second save with the text read before the first one is refused and changes nothing.
    EXPECT_EQ(
        save_part(dir, "compare", WorkflowPart::Template, compare.template_text, "second").error().message, changed);
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "first");
    // The same new text goes through once the expected text is "first", which is what the file now
    // holds.
    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Template, "first", "second"));
    EXPECT_EQ(read_file(pellam / "templates/compare.md"), "second");

    // The two parts are guarded separately. The template has been saved twice by now, yet the
    // instructions still expect their built-in text.
    ASSERT_TRUE(save_part(dir, "compare", WorkflowPart::Instructions, compare.instructions, "do"));
    EXPECT_EQ(read_file(pellam / "skills/compare/SKILL.md"), "do");
    // load reads the folder again on each call, so it sees the saved "do". "deliverable" has no
    // file here and still gives its built-in text.
    EXPECT_EQ(load(dir).at("compare").instructions, "do");
    EXPECT_EQ(load(dir).at("deliverable").instructions, built_in()[0].instructions);
}

// One refusal for each check in save_part other than the stale text, with the arguments chosen so
// that only the check meant can answer.
TEST(Workflows, SaveRefusals)
{
    LibraryFolder folder;
    fs::path pellam = folder.root() / "P/.pellam";
    files::Dir dir = open_folder(pellam);
    const BuiltIn& compare = built_in()[1];
    // The name is checked first, so the empty expected text plays no part in this refusal.
    EXPECT_EQ(save_part(dir, "summary", WorkflowPart::Template, "", "x").error().message, "Unknown workflow");
    // Exactly the limit is accepted. The file then holds this text, which the next call passes as
    // expected, so only the extra byte can be the reason for its refusal.
    EXPECT_TRUE(save_part(dir, "compare", WorkflowPart::Template, compare.template_text, std::string(file_limit, 'a')));
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, std::string(file_limit, 'a'),
                  std::string(file_limit + 1, 'a'))
                  .error()
                  .message,
        "Workflow files must be 128 KiB or smaller");
    // The byte 0xFF never occurs in UTF-8. It is written straight to disk, past save_part, to put
    // a damaged file in place.
    write_file(pellam / "templates/compare.md", "\xff");
    // The expected text equals the file's bytes, so the refusal must come from the UTF-8 check and
    // not from the comparison.
    EXPECT_EQ(save_part(dir, "compare", WorkflowPart::Template, "\xff", "x").error().message,
        "stream did not contain valid UTF-8");
}

// Covers the library's own save_workflow, which takes a project id where save_part takes a folder.
TEST(Workflows, LibrarySaveNeedsTheProjectAndItsHiddenFolder)
{
    LibraryFolder folder;
    auto snapshot = folder.library().create("Alpha", "blue");
    ASSERT_TRUE(snapshot);
    // Projects are addressed by the id from the snapshot, not by the name "Alpha".
    std::string id = snapshot->projects.at(0).id;
    // "compare" is a valid workflow, so the message can only come from the project lookup.
    EXPECT_EQ(folder.library().save_workflow("nope", "compare", WorkflowPart::Template, "", "x").error().message,
        "Unknown project");
    // Creating the project seeded the file with the built-in text, so that is the text to expect
    // on this first save.
    ASSERT_TRUE(
        folder.library().save_workflow(id, "compare", WorkflowPart::Template, built_in()[1].template_text, "new"));
    // Workflows in a snapshot are keyed by project id and then by workflow name. A fresh snapshot
    // must already show the saved text.
    EXPECT_EQ(folder.snapshot().workflows.at(id).at("compare").template_text, "new");
}

}
}
