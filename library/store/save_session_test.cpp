// Tests of replacing a stored chat session against the document the caller last read.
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

Value chat(const std::string& id, const std::string& text)
{
    return ampora::json::read(R"({"id":")" + id
        + R"(","provider":"claude","instructions":"","template":"","attachments":[],"messages":[{"role":"user","text":")"
        + text + R"("}]})")
        .value();
}

class SaveSession : public testing::AlphaProjectTest {
protected:
    SaveSession()
    {
        write_file(m_alpha / "Sessions/chat.json",
            R"({"messages":[{"role":"user","text":"hi"}],"attachments":[],"template":"","instructions":"","provider":"claude"})");
        write_file(m_alpha / "Sources/notes.md", "notes");
        auto snapshot = m_folder.snapshot();
        m_id = item_at(snapshot, "Sessions/chat.json");
        m_source = item_at(snapshot, "Sources/notes.md");
    }

    std::string stored() const { return read_file(m_alpha / "Sessions/chat.json"); }

    std::string m_id;
    std::string m_source;
};

TEST_F(SaveSession, ReplacesTheDocumentWhenExpectedMatchesInAnyKeyOrder)
{
    // The stored file has no id and another key order; the expected side carries the item id.
    ASSERT_TRUE(m_folder.library().save_session(chat(m_id, "second"), chat(m_id, "hi")));
    EXPECT_EQ(ampora::json::read(stored()).value()["messages"][0]["text"], "second");
    EXPECT_EQ(m_folder.library().session(m_id).value()["messages"][0]["text"], "second");
    // The identity moved to the new file, so the item keeps its id.
    EXPECT_EQ(item_at(m_folder.snapshot(), "Sessions/chat.json"), m_id);
}

TEST_F(SaveSession, StaleOrMissingExpectedChangesNothing)
{
    std::string before = stored();
    auto missing = m_folder.library().save_session(chat(m_id, "x"), std::nullopt);
    EXPECT_EQ(missing.error().message, "Session changed");
    EXPECT_EQ(missing.error().kind, ampora::ErrorKind::Stale);
    EXPECT_EQ(m_folder.library().save_session(chat(m_id, "x"), chat(m_id, "old")).error().message, "Session changed");
    ASSERT_TRUE(m_folder.library().save_session(chat(m_id, "new"), chat(m_id, "hi")));
    EXPECT_EQ(
        m_folder.library().save_session(chat(m_id, "again"), chat(m_id, "hi")).error().message, "Session changed");
    EXPECT_EQ(m_folder.library().session(m_id).value()["messages"][0]["text"], "new");
    EXPECT_NE(stored(), before);
}

TEST_F(SaveSession, Refusals)
{
    EXPECT_EQ(m_folder.library().save_session(Value::object(), std::nullopt).error().message, "Missing id");
    Value bad = chat(m_id, "x");
    bad["provider"] = 5;
    EXPECT_EQ(m_folder.library().save_session(bad, chat(m_id, "hi")).error().message, "Unsupported session JSON");
    EXPECT_EQ(m_folder.library().save_session(chat(m_source, "x"), std::nullopt).error().message, "Expected a session");
    Value huge = chat(m_id, std::string(8'388'608, 'a'));
    EXPECT_EQ(
        m_folder.library().save_session(huge, chat(m_id, "hi")).error().message, "Session exceeds the supported size");
    EXPECT_EQ(m_folder.library().session(m_id).value()["messages"][0]["text"], "hi");
}

TEST_F(SaveSession, ASessionFileCutShortNamesItself)
{
    std::string whole = stored();
    write_file(m_alpha / "Sessions/chat.json", whole.substr(0, whole.size() / 2));
    auto read = m_folder.library().session(m_id);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().message.starts_with("The session file Alpha/Sessions/chat.json is damaged ("))
        << read.error().message;
    EXPECT_NE(read.error().message.find(" at line 1 column "), std::string::npos) << read.error().message;
}

TEST_F(SaveSession, ADamagedSessionIsNamedToEverySaveAndReplacedByOneThatExpectsNothing)
{
    std::string whole = stored();
    std::string cut = whole.substr(0, whole.size() / 2);
    write_file(m_alpha / "Sessions/chat.json", cut);
    // Whatever it expects, a save over it is told which file is damaged and how to mend it.
    for (const auto& expected : { chat(m_id, "hi"), Value(Value::object()) }) {
        auto refused = m_folder.library().save_session(chat(m_id, "x"), expected);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message.starts_with("The session file Alpha/Sessions/chat.json is damaged ("))
            << refused.error().message;
        EXPECT_TRUE(refused.error().message.ends_with("keeps the damaged copy beside it.")) << refused.error().message;
        EXPECT_EQ(stored(), cut);
    }
    for (const auto& expected : { std::optional<Value>(), std::optional<Value>(Value(nullptr)) }) {
        write_file(m_alpha / "Sessions/chat.json", cut);
        ASSERT_TRUE(m_folder.library().save_session(chat(m_id, "anew"), expected));
        EXPECT_EQ(m_folder.library().session(m_id).value()["messages"][0]["text"], "anew");
    }
    // Each damaged copy is kept whole beside it, hidden from the listing, and the chat keeps its id.
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(m_alpha / "Sessions")) {
        if (entry.path().filename().string().starts_with(".chat.damaged-"))
            kept.push_back(read_file(entry.path()));
    }
    EXPECT_EQ(kept, std::vector<std::string>(kept.size(), cut));
    EXPECT_FALSE(kept.empty());
    auto snapshot = m_folder.snapshot();
    EXPECT_EQ(item_at(snapshot, "Sessions/chat.json"), m_id);
    EXPECT_EQ(snapshot.paths.size(), 2u);
}
}
}
