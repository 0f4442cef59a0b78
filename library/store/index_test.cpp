// Tests of the project index and journal records: reading rules, positions in errors, key orders.
#include "library/store/index.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

TEST(IndexRecords, ReadingErrorsNameTheFieldAndWhereReadingStopped)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        { R"({"version":1,"id":"p","entries":{}})", "missing field `color` at line 1 column 35" },
        { R"({"entries":{},"color":"blue"})", "missing field `version` at line 1 column 29" },
        { "{\n  \"version\": \"1\"\n}", "invalid type: string \"1\", expected u32 at line 2 column 16" },
        { R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13" },
        { R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 21" },
        { R"({"version":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 14" },
        { R"({"version":1,"version":1})", "duplicate field `version` at line 1 column 22" },
        { R"([])", "invalid type: sequence, expected struct Index at line 1 column 2" },
        { R"({"version":1,"id":"p","color":"blue","entries":[]})",
            "invalid type: sequence, expected a map at line 1 column 49" },
        { R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"Sources/x"}}})",
            "missing field `identity` at line 1 column 72" },
        { R"({"version":1,"id":"p","color":"blue","entries":{},"capture_removals":null})",
            "invalid type: null, expected a sequence at line 1 column 73" },
        { R"({"version":1,"id":"p","color":"blue","entries":{},"deliverable_removals":[{"path":"Deliverables/a.md","revision":"r","stage":"nope"}]})",
            "invalid length: expected 36 characters with hyphens or 32 hexadecimal digits, found 4 at line 1 "
            "column 131" },
        { R"({"version":1,)",
            "unexpected end of input; expected string "
            "literal at line 1 column 14" },
    };
    for (const Case& c : cases) {
        auto index = parse_index(c.text);
        ASSERT_FALSE(index.has_value()) << c.text;
        EXPECT_EQ(index.error().message, c.error) << c.text;
    }
}

TEST(IndexRecords, JournalMissingFieldsAreReportedInRecordOrder)
{
    auto journal = parse_pending(R"({"writes":[{"staged":".content-1"}],"index":{}})");
    ASSERT_FALSE(journal.has_value());
    EXPECT_EQ(journal.error().message, "missing field `path` at line 1 column 34");
    EXPECT_EQ(parse_pending(R"({"writes":[]})").error().message, "missing field `index` at line 1 column 13");
}

TEST(IndexRecords, WritesBackInTheFileEncoding)
{
    const char* stored = R"({
 "entries": {
  "disk-item-b": {"path": "Sources/b.pdf", "identity": "1:2:3", "meta": {"z": [{"b": 1, "a": 2}], "a": null}},
  "disk-item-a": {"identity": "1:3:4", "path": "Deliverables/a.md", "edit": {"favourite": true}, "extra": 5}
 },
 "unknown": true,
 "color": "green", "id": "disk-project-1", "version": 1,
 "deliverable_removals": [{"stage": "6F9619FF-8B86-4D11-B42D-00C04FC964FF", "path": "Deliverables/old.md", "revision": "r"}]
})";
    auto index = parse_index(stored);
    ASSERT_TRUE(index.has_value()) << index.error().message;
    EXPECT_TRUE(index->capture_removals.empty());
    const char* expected = R"({
  "version": 1,
  "id": "disk-project-1",
  "color": "green",
  "entries": {
    "disk-item-a": {
      "path": "Deliverables/a.md",
      "identity": "1:3:4",
      "meta": null,
      "edit": {
        "favourite": true
      }
    },
    "disk-item-b": {
      "path": "Sources/b.pdf",
      "identity": "1:2:3",
      "meta": {
        "a": null,
        "z": [
          {
            "a": 2,
            "b": 1
          }
        ]
      },
      "edit": null
    }
  },
  "deliverable_removals": [
    {
      "path": "Deliverables/old.md",
      "revision": "r",
      "stage": "6f9619ff-8b86-4d11-b42d-00c04fc964ff"
    }
  ]
})";
    EXPECT_EQ(encode(to_json(*index)), expected);
}

// The texts written member by member are the ones the value tree gives, byte for byte.
TEST(IndexRecords, TheWrittenTextsAreTheEncodedValues)
{
    auto index = parse_index(R"({"version":1,"id":"disk-project-1","color":"green","entries":{
        "disk-item-a":{"path":"Sources/\u00e9 \"q\"/a.md","identity":"1:3:4",
            "meta":{"title":"Tab\there\nnew \u0001 \u007f / \\","n":[1.5,-0.0,1e300,18446744073709551615,-3],
                "empty":{},"none":[],"t":true},
            "edit":{"z":{"b":false,"a":null}},"seen":{"modified":-5,"size":12},"away":"2026-03-01T00:00:00Z"},
        "disk-item-b":{"path":"Deliverables/b.md","identity":"1:2:3","meta":null},
        "disk-item-c\u0000":{"path":"Sources/)"
        + std::string(300, 'p') + R"(.md","identity":"1:\u0000:3",
            "away":""}},
        "capture_removals":[{"key":"2026-03-01T06-00-00Z","name":"Europe.json","revision":"r",
            "stage":"6F9619FF-8B86-4D11-B42D-00C04FC964FF"}],
        "deliverable_removals":[{"stage":"6F9619FF-8B86-4D11-B42D-00C04FC964FF","path":"Deliverables/old.md",
            "revision":"r"}]})");
    ASSERT_TRUE(index.has_value()) << index.error().message;
    EXPECT_EQ(index_text(*index), encode(to_json(*index)));
    // Read back, every text is whole: long ones, empty ones and ones holding a zero byte.
    auto again = parse_index(index_text(*index));
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->entries, index->entries);
    EXPECT_EQ(again->entries.at(std::string("disk-item-c\0", 12)).path.size(), 311u);
    EXPECT_EQ(again->entries.at(std::string("disk-item-c\0", 12)).away, CompactString(""));
    const Index fresh = Index::fresh("blue");
    EXPECT_EQ(index_text(fresh), encode(to_json(fresh)));
    Pending journal { { Write { true, "Sources/x", ".content-y", std::nullopt, "1:2" },
                          Write { false, "Sources/x/a", ".content-z", "1:2:3", "4:5" } },
        *index };
    EXPECT_EQ(pending_text(journal), encode(to_json(journal)));
}

// Entries sharing one property value, at the index's depth and the journal's, are written as the
// value tree gives them, each in its own place.
TEST(IndexRecords, SharedPropertiesAreWrittenInEveryEntry)
{
    Index index = Index::fresh("green");
    const ampora::json::SharedValue meta(Value { { "title", "A \"t\"" }, { "extent", nullptr }, { "n", { 1, 2 } } });
    const ampora::json::SharedValue edit(Value { { "z", Value::object() } });
    for (const char* id : { "disk-item-a", "disk-item-b", "disk-item-c" })
        index.entries.emplace(id, Entry { "Sources/a.md", "1:2:3", meta, edit, Entry::Seen { 4, 5 }, std::nullopt });
    index.entries.emplace(
        "disk-item-d", Entry { "Sources/d.md", "1:2:4", Value { { "title", "d" } }, {}, std::nullopt, std::nullopt });
    EXPECT_EQ(index_text(index), encode(to_json(index)));
    const Pending journal { { Write { false, "Sources/x/a", ".content-z", "1:2:3", "4:5" } }, index };
    EXPECT_EQ(pending_text(journal), encode(to_json(journal)));
    // Cut into pieces between the entries that share it, too.
    std::string journal_pieces;
    std::string index_pieces;
    auto into = [](std::string& text) {
        return TextPieces([&text](std::string_view piece) -> Result<void> {
            text += piece;
            return {};
        });
    };
    ASSERT_TRUE(pending_pieces(journal.writes, index, into(journal_pieces), into(index_pieces), 1));
    EXPECT_EQ(journal_pieces, pending_text(journal));
    EXPECT_EQ(index_pieces, index_text(index));
}

// Texts handed on in pieces, whatever their size, join into the whole texts, byte for byte: the
// journal's, and the index's own made from the journal's in the same pass, whatever the writes and
// the index hold (texts with line breaks and what reads like the journal's members among them).
TEST(IndexRecords, TextsInPiecesJoinIntoTheWholeTexts)
{
    auto index = parse_index(R"({"version":1,"id":"disk-project-1","color":"green","entries":{
        "disk-item-a":{"path":"Sources/\n  \"index\": /a.md","identity":"1:3:4",
            "meta":{"title":"Tab\there\nnew \u00e9","n":[1.5,-3],"empty":{},"none":[]},
            "edit":{"z":{"b":false,"a":null}},"seen":{"modified":-5,"size":12}},
        "disk-item-b":{"path":"Deliverables/b.md","identity":"1:2:3","meta":null},
        "disk-item-c":{"path":"Sources/c.md","identity":"1:2:4","away":"2026-03-01T00:00:00Z"}},
        "capture_removals":[{"key":"2026-03-01T06-00-00Z","name":"Europe.json","revision":"r",
            "stage":"6F9619FF-8B86-4D11-B42D-00C04FC964FF"}]})");
    ASSERT_TRUE(index.has_value()) << index.error().message;
    const std::vector<Write> no_writes;
    const std::vector<Write> writes { Write { true, "Sources/\n  \"index\": x", ".content-y", std::nullopt, "1:2" },
        Write { false, "Sources/x/a", ".content-z", "1:2:3", "4:5" } };
    for (const Index& held : { Index::fresh("blue"), *index }) {
        const std::string whole_index = encode(to_json(held));
        for (size_t piece_bytes : { size_t(1), size_t(2), size_t(3), size_t(40), size_t(100), text_piece_bytes }) {
            std::vector<std::string> pieces;
            const TextPieces kept = [&](std::string_view piece) -> Result<void> {
                EXPECT_FALSE(piece.empty());
                pieces.emplace_back(piece);
                return {};
            };
            ASSERT_TRUE(index_pieces(held, kept, piece_bytes).has_value());
            std::string joined;
            for (const auto& piece : pieces)
                joined += piece;
            EXPECT_EQ(joined, whole_index) << piece_bytes;
            if (piece_bytes < 100 && !held.entries.empty()) {
                EXPECT_GT(pieces.size(), held.entries.size()) << piece_bytes;
            }
            for (const auto* given : { &no_writes, &writes }) {
                std::string journal;
                std::string own;
                ASSERT_TRUE(pending_pieces(
                    *given, held,
                    [&](std::string_view piece) -> Result<void> {
                        journal += piece;
                        return {};
                    },
                    [&](std::string_view piece) -> Result<void> {
                        own += piece;
                        return {};
                    },
                    piece_bytes)
                                .has_value());
                EXPECT_EQ(journal, encode(to_json(Pending { *given, held }))) << piece_bytes;
                EXPECT_EQ(own, whole_index) << piece_bytes;
            }
        }
    }
}

// A piece that cannot be taken stops the text there, with the taker's error.
TEST(IndexRecords, APieceRefusedStopsTheText)
{
    Index index = Index::fresh("blue");
    for (int i = 0; i < 50; ++i)
        index.entries.emplace("disk-item-" + std::to_string(i),
            Entry { "Sources/" + std::to_string(i) + ".md", "1:2:" + std::to_string(i), Value::object(),
                Value::object(), std::nullopt, std::nullopt });
    int taken = 0;
    const TextPieces refusing_third = [&](std::string_view) -> Result<void> {
        if (++taken == 3)
            return ampora::fail("No space left on device");
        return {};
    };
    auto made = index_pieces(index, refusing_third, 64);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message, "No space left on device");
    EXPECT_EQ(taken, 3);
    taken = 0;
    int own = 0;
    auto journal = pending_pieces(
        {}, index, refusing_third,
        [&](std::string_view) -> Result<void> {
            ++own;
            return {};
        },
        64);
    ASSERT_FALSE(journal.has_value());
    EXPECT_EQ(taken, 3);
    // The index's own text goes no further than the journal's.
    EXPECT_LE(own, 2);
}

TEST(IndexRecords, JournalRoundTripsWithDefaults)
{
    auto journal = parse_pending(R"({"index":{"version":1,"id":"p","color":"blue","entries":{}},
        "writes":[{"path":"Sources/a","staged":".content-x","revision":"1:2:3:4:5"}]})");
    ASSERT_TRUE(journal.has_value()) << journal.error().message;
    EXPECT_EQ(ampora::json::write(to_json(*journal)),
        R"({"writes":[{"directory":false,"path":"Sources/a","staged":".content-x","before":null,"revision":"1:2:3:4:5"}],)"
        R"("index":{"version":1,"id":"p","color":"blue","entries":{}}})");
}

TEST(IndexRecords, FreshIndex)
{
    Index index = Index::fresh("rose");
    EXPECT_EQ(index.version, 1u);
    EXPECT_EQ(index.color, "rose");
    ASSERT_EQ(index.id.size(), std::string("disk-project-").size() + 36);
    EXPECT_TRUE(ampora::Uuid::parse(index.id.substr(13)).has_value());
    EXPECT_TRUE(index.entries.empty());
}

}
}
