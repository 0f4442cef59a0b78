// Tests of the files handed to an agent turn and of recording a requested capture in its session.
#include "library/agent_files.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

// Two projects with a session each, a source in Alpha and a deliverable in Beta. The files are
// written before the snapshot is taken, because the ids the tests use are looked up in it.
class AgentFiles : public ::testing::Test {
protected:
    AgentFiles()
    {
        auto alpha = m_folder.add_project("Alpha");
        auto beta = m_folder.add_project("Beta");
        write_file(alpha / "Sources/grid.pdf", "%PDF");
        write_file(alpha / "Sessions/talk.json", "{}");
        write_file(beta / "Deliverables/memo.md", "# Memo");
        write_file(beta / "Sessions/other.json", "{}");
        auto snapshot = m_folder.snapshot();
        // Projects are told apart by name, so their order in the snapshot does not matter.
        for (const auto& project : snapshot.projects)
            (project.name == "Alpha" ? m_alpha : m_beta) = project.id;
        m_grid = item_at(snapshot, "Sources/grid.pdf");
        m_talk = item_at(snapshot, "Sessions/talk.json");
        m_memo = item_at(snapshot, "Deliverables/memo.md");
        m_other = item_at(snapshot, "Sessions/other.json");
    }

    // Each call acts for Alpha, which makes m_memo and m_other the items of another project.
    Result<ResolvedFiles> resolve(std::string_view session, const std::vector<std::string>& attachments)
    {
        return resolve_agent_files(m_folder.library(), m_alpha, session, attachments);
    }

    LibraryFolder m_folder;
    std::string m_alpha, m_beta, m_grid, m_talk, m_memo, m_other;
};

TEST_F(AgentFiles, AttachmentsOfBothProjectsGetPathsRelativeToTheTurnsProject)
{
    // The memo is named twice on purpose: order and duplicates are kept, so three ids give three
    // files.
    auto resolved = resolve(m_talk, { m_memo, m_grid, m_memo });
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
    EXPECT_EQ(resolved->project_folder, m_folder.root() / "Alpha");
    ASSERT_EQ(resolved->files.size(), 3u);
    EXPECT_EQ(resolved->files[0].path, m_folder.root() / "Beta/Deliverables/memo.md");
    auto paths = agent_paths(resolved->project_folder, resolved->files);
    ASSERT_TRUE(paths.has_value()) << paths.error().message;
    // Compared as text, so the order of the keys and the absence of spaces count too.
    EXPECT_EQ(*paths,
        R"([{"id":")" + m_memo + R"(","path":"../Beta/Deliverables/memo.md"},{"id":")" + m_grid
            + R"(","path":"Sources/grid.pdf"},{"id":")" + m_memo + R"(","path":"../Beta/Deliverables/memo.md"}])");

    auto none = resolve(m_talk, {});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(agent_paths(none->project_folder, none->files).value_or(""), "[]");
}

TEST_F(AgentFiles, SessionsAreNeitherAttachedNorBorrowedFromAnotherProject)
{
    // One item that cannot be attached refuses the whole list, even after a valid source.
    EXPECT_EQ(resolve(m_talk, { m_grid, m_other }).error().message, "Only sources and deliverables can be attached.");
    EXPECT_EQ(resolve(m_talk, { m_talk }).error().message, "Only sources and deliverables can be attached.");
    EXPECT_EQ(resolve(m_other, { m_grid }).error().message, "The session does not belong to this project.");
    // A source of the right project is no session either, and gets the same answer as a session of
    // Beta.
    EXPECT_EQ(resolve(m_grid, {}).error().message, "The session does not belong to this project.");
    EXPECT_EQ(
        resolve_agent_files(m_folder.library(), "disk-project-none", m_talk, {}).error().message, "Unknown project");

    // Replaced since the index recorded it.
    fs::remove(m_folder.root() / "Beta/Deliverables/memo.md");
    write_file(m_folder.root() / "Beta/Deliverables/memo.md", "# New memo");
    // No snapshot is taken after the replacement, so the id still leads to the entry recorded for
    // the old file, and the call fails instead of handing over the new text.
    EXPECT_EQ(resolve(m_talk, { m_memo }).error().message, "The original changed. Refresh the library and try again.");
}

TEST_F(AgentFiles, ASuppliedCaptureIsRecordedInTheSessionOnce)
{
    fs::path alpha = m_folder.root() / "Alpha";
    write_file(alpha / "Sources/Captures/2026-12-02/Europe.json", "{}");
    // Replaces the fixture's empty session with one that can take a capture: "pending" names the
    // turn, and the last message is the user's. It is written before the next snapshot.
    write_file(alpha / "Sessions/talk.json",
        R"({"provider":"codex","instructions":"","template":"","attachments":[],"pending":"turn-1",)"
        R"("messages":[{"role":"user","text":"Prices?","sourceInputs":[],"context":null}]})");
    std::string plain = item_at(m_folder.snapshot(), "Sources/Captures/2026-12-02/Europe.json");
    // The catalogue gives captures ids of their own; here the index entry is renamed to one.
    const std::string capture = "disk-item-energy-capture-2026-12-02";
    fs::path index = alpha / ".pellam/nightly/index.json";
    std::string text = testing::read_file(index);
    // The search resumes where the replacement begins, so the loop ends only because the new id
    // does not contain the old one.
    for (size_t at = text.find(plain); at != std::string::npos; at = text.find(plain, at))
        text.replace(at, plain.size(), capture);
    fs::remove(index);
    write_file(index, text);

    // Both calls pass the same arguments, so a difference in outcome can only come from what the
    // first one wrote.
    auto supply = [&] { return supply_capture(m_folder.library(), m_alpha, m_talk, capture, "turn-1"); };
    auto first = supply();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->path, "Sources/Captures/2026-12-02/Europe.json");
    // The time and the session as the first call left them are the measure for the second.
    auto written = fs::last_write_time(alpha / "Sessions/talk.json");
    Value session = *m_folder.library().session(m_talk);
    EXPECT_EQ(session["messages"][0]["sourceInputs"], Value({ capture }));
    EXPECT_EQ(session["messages"][0]["context"][0]["title"], "Europe snapshot · 2026-12-02");

    auto second = supply();
    ASSERT_TRUE(second.has_value()) << second.error().message;
    // An unchanged time shows that the file was not written again, which equal contents alone
    // would not.
    EXPECT_EQ(fs::last_write_time(alpha / "Sessions/talk.json"), written);
    EXPECT_EQ(*m_folder.library().session(m_talk), session);

    // The grid is a source of the right project, so it gets past the check on attachable items and
    // is refused for not being a capture; the session below already fails that earlier check.
    EXPECT_EQ(supply_capture(m_folder.library(), m_alpha, m_talk, m_grid, "turn-1").error().message,
        "Snapshot is outside this energy project");
    EXPECT_EQ(supply_capture(m_folder.library(), m_alpha, m_talk, m_talk, "turn-1").error().message,
        "Only sources and deliverables can be attached.");
    // The turn is checked even though this capture is already recorded: "turn-2" is not the
    // pending "turn-1".
    EXPECT_EQ(supply_capture(m_folder.library(), m_alpha, m_talk, capture, "turn-2").error().message,
        "This chat turn is no longer active");
}

TEST(AgentFileRelative, FilesOutsideTheLibraryAreRefused)
{
    // Folds success and failure into one string, so that paths and messages are compared alike.
    auto relative = [](const char* path, const char* project) {
        auto file = AgentFile::relative_to(AgentFile { "disk-item-a", path }, project);
        return file ? file->path.string() : file.error().message;
    };
    EXPECT_EQ(relative("/lib/Alpha/Sources/a.pdf", "/lib/Alpha"), "Sources/a.pdf");
    EXPECT_EQ(relative("/lib/Alpha/Sources/a.pdf", "/lib/Alpha/"), "Sources/a.pdf");
    EXPECT_EQ(relative("/lib/Beta/Sources/a.pdf", "/lib/Alpha"), "../Beta/Sources/a.pdf");
    // Folders are compared by whole names. A plain text prefix would match "/lib/Alpha" here and
    // leave "bet/Sources/a.pdf".
    EXPECT_EQ(relative("/lib/Alphabet/Sources/a.pdf", "/lib/Alpha"), "../Alphabet/Sources/a.pdf");
    // The library is the folder above the project, here "/lib", and this path is not under it.
    EXPECT_EQ(relative("/elsewhere/a.pdf", "/lib/Alpha"), "File is outside the project library.");
    // To std::filesystem the parent of "/lib/Alpha/" is "/lib/Alpha", not "/lib", so the closing
    // slash has to be dealt with before the library folder is derived.
    EXPECT_EQ(relative("/lib/Beta/Sources/a.pdf", "/lib/Alpha/"), "../Beta/Sources/a.pdf");
    // A bare "Alpha" has an empty parent path, which leaves no library folder to measure from.
    EXPECT_EQ(relative("/lib/Beta/Sources/a.pdf", "Alpha"), "Project library location unavailable.");
}

TEST(SessionWithCapture, AddsTheCaptureOnceToThePendingUserMessage)
{
    const std::string capture = "disk-item-energy-capture-2026-12-02";
    // The user message stands second, so taking the first message would fail the test. Its null
    // context counts as an empty list.
    Value session = *ampora::json::read(R"({"id":"s","pending":"turn-1","messages":[
        {"role":"assistant","sourceInputs":[]},
        {"role":"user","sourceInputs":["disk-item-a"],"context":null}]})");

    auto first = session_with_capture(session, capture, "turn-1");
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_TRUE(first->has_value());
    const Value& message = (**first)["messages"][1];
    // The capture is appended after the source already there.
    EXPECT_EQ(message["sourceInputs"], Value({ "disk-item-a", capture }));
    // The function is given no file, only the session and two ids, so the title's date has to come
    // from the capture's id.
    EXPECT_EQ(ampora::json::write(message["context"]),
        R"([{"id":")" + capture + R"(","title":"Europe snapshot · 2026-12-02"}])");
    EXPECT_EQ((**first)["messages"][0], session["messages"][0]);

    // A second call for the same capture finds it recorded and changes nothing.
    auto second = session_with_capture(**first, capture, "turn-1");
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_FALSE(second->has_value());
}

TEST(SessionWithCapture, RefusesSessionsThatCannotTakeIt)
{
    // Each text breaks one requirement. A missing "pending" is treated like another turn's, and a
    // context that is an object is refused, whereas null was accepted above.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"messages":[{"role":"user","sourceInputs":[]}]})", "This chat turn is no longer active" },
        { R"({"pending":"turn-2","messages":[{"role":"user","sourceInputs":[]}]})",
            "This chat turn is no longer active" },
        { R"({"pending":"turn-1","messages":[]})", "No pending user message" },
        { R"({"pending":"turn-1","messages":[{"role":"assistant","sourceInputs":[]}]})", "No pending user message" },
        { R"({"pending":"turn-1","messages":[{"role":"user"}]})", "Missing source inputs" },
        { R"({"pending":"turn-1","messages":[{"role":"user","sourceInputs":[],"context":{}}]})",
            "Invalid message context" },
    };
    for (const auto& [text, message] : cases) {
        // Success turns into "changed", which equals none of the expected messages and so fails
        // the case.
        auto result = session_with_capture(*ampora::json::read(text), "disk-item-energy-capture-x", "turn-1");
        EXPECT_EQ(result ? "changed" : result.error().message, message) << text;
    }
}

}
}
