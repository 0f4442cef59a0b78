// A day index made for the same bytes named for a new file: only its revision changes, whatever
// form its stored text has.
#include "energy/catalogue/history/date_index.h"

#include "platform/json/text_writer.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy::history {
namespace {

namespace json = ampora::json;

// Runs one index, stored in three layouts, through renamed_index_text and checks that the parsed
// result differs from the original in its revision alone. The compact layout takes the path that
// splices text, the other two the path that writes the value anew. A last check compares the
// compact result byte for byte.
TEST(RenamedIndex, OnlyTheRevisionChanges)
{
    files::Status moved;
    moved.device = 64;
    moved.inode = 81;
    moved.size = 5;
    moved.modified = { 1'700'000'000, 12 };
    moved.changed = { 1'800'000'000, 34 };
    // The escaped quotes in the summary's id show whether the part after the revision survives
    // unchanged.
    const std::string compact = R"({"revision":"1:2:5:3:4:5:6","size":5,"digest":"xxh64:00000000000000ff",)"
                                R"("days":["2026-03-01"],"summary":{"id":"a \"b\"","feeds":[]}})";
    struct Case {
        const char* form;
        std::string stored;
    };
    // The second form has a space after the brace and the third opens with its size, so neither
    // begins with the bytes the splice looks for.
    const std::vector<Case> cases {
        { "as an index is written", compact },
        { "laid out with spaces",
            R"({ "revision": "1:2:5:3:4:5:6", "size": 5, "digest": "xxh64:00000000000000ff",)"
            R"( "days": ["2026-03-01"], "summary": {"id": "a \"b\"", "feeds": []} })" },
        { "its revision last",
            R"({"size":5,"digest":"xxh64:00000000000000ff","days":["2026-03-01"],)"
            R"("summary":{"id":"a \"b\"","feeds":[]},"revision":"1:2:5:3:4:5:6"})" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.form);
        json::Value index = json::read(test.stored).value();
        std::string renamed = renamed_index_text(test.stored, index, moved);
        // Values are compared here, not texts, so spacing plays no part.
        json::Value expected = index;
        expected["revision"] = fingerprint(moved);
        EXPECT_EQ(json::read(renamed).value(), expected);
    }
    std::string renamed = renamed_index_text(compact, json::read(compact).value(), moved);
    EXPECT_EQ(renamed, R"({"revision":")" + fingerprint(moved) + compact.substr(compact.find("\",\"size\"")));
}

}
}
