// Tests of patching one item: property checks, all-or-nothing, and body edits with revisions.
#include "library/store/library.h"

#include "tests/support/alpha_project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

using ampora::json::Value;
using testing::item_at;
using testing::read_file;
using testing::write_file;

class Patch : public testing::AlphaProjectTest {
protected:
    Patch()
    {
        write_file(m_alpha / "Sources/notes.md", "notes");
        write_file(m_alpha / "Sources/paper.pdf", "%PDF-1.4");
        write_file(m_alpha / "Deliverables/report.md", "v1");
        auto snapshot = m_folder.snapshot();
        m_source = item_at(snapshot, "Sources/notes.md");
        m_pdf = item_at(snapshot, "Sources/paper.pdf");
        m_report = item_at(snapshot, "Deliverables/report.md");
    }

    std::string index() const { return read_file(index_path()); }
    std::string refusal(const std::string& id, const std::string& change, std::optional<std::string> expected = {})
    {
        std::string before = index();
        auto result = m_folder.library().patch(id, ampora::json::read(change).value(), expected);
        EXPECT_EQ(index(), before) << change;
        return result ? "" : result.error().message;
    }
    Value edit(const std::string& id) { return m_folder.snapshot().to_json()["edits"][id]; }

    std::string m_source, m_pdf, m_report;
};

TEST_F(Patch, RefusalsChangeNothing)
{
    const std::pair<std::string, std::string> cases[] = {
        { R"({"title":"   "})", "Unsupported property: title" },
        { R"({"status":"Done"})", "Unsupported property: status" },
        { R"({"favourite":true,"colour":"red"})", "Unsupported property: colour" },
        { R"({"body":"x","title":"ok"})", "Unsupported property: body" },
        { R"({"energyArchived":true})", "Unsupported property: energyArchived" },
        { R"({"sources":[]})", "Unsupported property: sources" },
        { R"({"sources":[5]})", "Invalid source links" },
        { R"([1])", "Expected a properties object" },
    };
    for (const auto& [change, text] : cases)
        EXPECT_EQ(refusal(m_source, change), text) << change;
    EXPECT_EQ(refusal(m_report, R"({"status":"Ready"})"), "Unsupported property: status");
    EXPECT_EQ(refusal(m_report, R"({"sources":[")" + m_report + R"("]})"), "Invalid source links");
    EXPECT_EQ(refusal("disk-item-none", R"({})"), "File no longer belongs to this library");
}

TEST_F(Patch, StoresPropertiesWhole)
{
    ASSERT_TRUE(m_folder.library().patch(m_report,
        ampora::json::read(R"({"title":" Q1 ","favourite":true,"sources":[")" + m_source + R"("]})").value(),
        std::nullopt));
    auto snapshot = m_folder.snapshot().to_json();
    Value e = snapshot["edits"][m_report];
    EXPECT_EQ(e["favourite"], true);
    EXPECT_EQ(e["sources"][0], m_source);
    EXPECT_NE(index().find("\" Q1 \""), std::string::npos);
    ASSERT_TRUE(m_folder.library().patch(m_source, ampora::json::read(R"({"status":"Ready"})").value(), std::nullopt));
    EXPECT_EQ(edit(m_source)["status"], "Ready");
}

TEST_F(Patch, BodyEditsKeepEveryRevisionAndRefuseStaleText)
{
    auto body = [&](const std::string& text, std::optional<std::string> expected) {
        Value change = { { "body", text } };
        auto result = m_folder.library().patch(m_report, change, expected);
        return result ? std::string() : result.error().message;
    };
    EXPECT_EQ(body("v2", std::nullopt), "File changed");
    EXPECT_EQ(body("v2", "stale"), "File changed");
    EXPECT_EQ(read_file(m_alpha / "Deliverables/report.md"), "v1");
    EXPECT_EQ(body("v2", "v1"), "");
    EXPECT_EQ(body("v3", "v2"), "");
    EXPECT_EQ(body("v2", "v2"), "File changed");
    EXPECT_EQ(read_file(m_alpha / "Deliverables/report.md"), "v3");
    Value revisions = edit(m_report)["revisions"];
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0]["previous"], "v1");
    EXPECT_EQ(revisions[1]["previous"], "v2");
    EXPECT_TRUE(revisions[0]["at"].get<std::string>().ends_with("+00:00"));
    // The item keeps its id across the replacement, and an unchanged text adds no revision.
    EXPECT_EQ(item_at(m_folder.snapshot(), "Deliverables/report.md"), m_report);
    EXPECT_EQ(body("v3", "v3"), "");
    EXPECT_EQ(edit(m_report)["revisions"].size(), 2u);
    EXPECT_EQ(body(std::string(8'388'609, 'a'), "v3"), "Editable document exceeds 8 MiB");
}

}
}
