// Tests of reading an index a member at a time against reading it as one document.
#include "library/store/index_by_member.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace record = ampora::json::record;

Index whole_read(std::string_view text) { return record::parse<Index>(text, decode_index).value(); }

// The text handed over `size` bytes at a time, as a file is read.
std::optional<Index> read_in_pieces(std::string_view text, size_t size)
{
    IndexPiecesReader reader;
    for (size_t at = 0; at < text.size(); at += size)
        reader.add(text.substr(at, size));
    return reader.finish();
}

constexpr size_t piece_sizes[] = { 1, 2, 3, 7, 64, 4096 };

TEST(IndexByMember, ReadsWhatTheWholeDocumentReads)
{
    const char* texts[] = {
        R"({"version":1,"id":"p","color":"blue","entries":{}})",
        R"( {
  "color": "green", "unknown": {"deep": [1, {"x": null}]}, "version": 1,
  "entries": {
    "disk-item-b": {"path": "Sources/b.pdf", "identity": "1:2:3", "meta": {"z": [{"b": 1, "a": 2.0}], "a": null}},
    "disk-item-\u00e9": {"identity": "1:3:4", "path": "Deliverables/\"a\".md", "edit": {"favourite": true}, "x": 5},
    "disk-item-c": {"path": "Sources/c.pdf", "identity": "1:2:5", "meta": {"z": [{"b": 1, "a": 2.0}], "a": null}},
    "disk-item-d": {"p\u0061th": "Sources/d.pdf", "identit\u0079": "1:2:6", "m\u00e9ta": 1, "\u006deta": {"k": 1}}
  },
  "id": "disk-project-1",
  "capture_removals": []
} )",
    };
    for (const char* text : texts) {
        auto pieces = read_index_by_member(text);
        ASSERT_TRUE(pieces.has_value()) << text;
        Index whole = whole_read(text);
        EXPECT_EQ(encode(to_json(*pieces)), encode(to_json(whole))) << text;
        EXPECT_EQ(pieces->entries, whole.entries) << text;
    }
}

// Pieces cut anywhere: inside keys, escapes, numbers, words and whitespace, between members.
TEST(IndexByMember, ReadInPiecesReadsWhatTheWholeDocumentReads)
{
    const char* texts[] = {
        R"({"version":1,"id":"p","color":"blue","entries":{}})",
        // As another program may write it: compact, the entries first and removals after them.
        R"({"entries":{"disk-item-a":{"identity":"1:2:3","path":"Sources/a.pdf","seen":{"size":10,"modified":12},)"
        R"("meta":{"title":"A"},"edit":{"favourite":false},"away":"2026-01-01T00:00:00Z"},"disk-item-\u00e9":{"path":)"
        R"("Sources/\"b\".pdf","identity":"1:2:4","meta":{"title":"A"}}},"capture_removals":[],"color":"rose",)"
        R"("version":1,"id":"disk-project-2","unknown":[true,false,null,-1.5e3]})",
        "\r\n{\r\n\t\"version\" : 10 ,\"id\":\"p\",\"color\":\"amber\",\"entries\":{\r\n \"x\" : "
        "{\"path\":\"Sources/x\",\"identity\":\"12345678901234567890\",\"seen\":{\"modified\":1798203071,"
        "\"size\":240988}}\r\n}\r\n}\r\n",
    };
    for (const char* text : texts) {
        Index whole = whole_read(text);
        for (size_t size : piece_sizes) {
            auto pieces = read_in_pieces(text, size);
            ASSERT_TRUE(pieces.has_value()) << size << " " << text;
            EXPECT_EQ(encode(to_json(*pieces)), encode(to_json(whole))) << size << " " << text;
            EXPECT_EQ(pieces->entries, whole.entries) << size << " " << text;
        }
        const std::string_view all(text);
        for (size_t cut = 0; cut <= all.size(); ++cut) {
            IndexPiecesReader reader;
            reader.add(all.substr(0, cut));
            reader.add(all.substr(cut));
            auto pieces = reader.finish();
            ASSERT_TRUE(pieces.has_value()) << cut << " " << text;
            EXPECT_EQ(encode(to_json(*pieces)), encode(to_json(whole))) << cut << " " << text;
        }
    }
}

// However the text was cut short, in pieces of any size it is read only when it is whole.
TEST(IndexByMember, ReadInPiecesTakesNoIndexCutShort)
{
    const std::string text = R"( {"version": 1, "id": "p", "color": "blue", "entries": {
  "a": {"path": "Sources/a", "identity": "1", "meta": {"title": "A"}, "seen": {"modified": 12, "size": 345}},
  "b": {"path": "Sources/b", "identity": "2", "edit": {"favourite": true}}},
  "capture_removals": [], "version2": 10} )";
    ASSERT_TRUE(read_index_by_member(text));
    for (size_t cut = 0; cut < text.size(); ++cut) {
        std::string_view part = std::string_view(text).substr(0, cut);
        bool whole = record::parse<Index>(part, decode_index).has_value();
        for (size_t size : { size_t(1), size_t(5), size_t(64) })
            EXPECT_EQ(read_in_pieces(part, size).has_value(), whole) << cut << " " << size;
    }
}

TEST(IndexByMember, ReadsWhenAFileWasSeenAsTheWholeDocumentDoes)
{
    const char* seens[] = {
        R"({"modified":1798203071,"size":240988})",
        R"({ "size" : 0 , "modified" : -5 })",
        R"({"modified":0,"size":18446744073709551615})",
        R"({"modified":9223372036854775807,"size":1})",
        R"({"modified":1,"size":-1})",
        R"({"modified":1,"size":1.0})",
        R"({"modified":1e3,"size":1})",
        R"({"modified":-0,"size":1})",
        R"({"modified":1,"size":18446744073709551616})",
        R"({"modified":1})",
        R"({"modified":1,"size":2,"other":3})",
        R"({"modified":"1","size":2})",
        R"({"modifi\u0065d":1,"size":2})",
        R"({"modified":01,"size":2})",
        R"({"modified":1,"size":2,"size":3})",
        R"({"modified":1,"size":2,})",
        R"([1,2])",
    };
    for (const char* seen : seens) {
        std::string text = R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"Sources/a","identity":"1",)";
        text += R"("seen":)";
        text += seen;
        text += "}}}";
        auto pieces = read_index_by_member(text);
        auto whole = record::parse<Index>(text, decode_index);
        ASSERT_EQ(pieces.has_value(), whole.has_value()) << seen;
        if (whole) {
            EXPECT_EQ(pieces->entries, whole->entries) << seen;
        }
    }
}

TEST(IndexByMember, ItemsWrittenAlikeShareTheirPropertiesUntilOneChanges)
{
    auto index = read_index_by_member(R"({"version":1,"id":"p","color":"blue","entries":{
        "a": {"path": "Sources/a", "identity": "1", "meta": {"title": "Same"}, "edit": {}},
        "b": {"path": "Sources/b", "identity": "2", "meta": {"title": "Same"}, "edit": {}},
        "c": {"path": "Sources/c", "identity": "3", "meta": {"title": "Other"}}}})");
    ASSERT_TRUE(index.has_value());
    Entry& a = index->entries.at("a");
    const Entry& b = index->entries.at("b");
    EXPECT_EQ(&*a.meta, &*b.meta);
    EXPECT_NE(&*a.meta, &*index->entries.at("c").meta);
    EXPECT_TRUE(index->entries.at("c").edit->is_null());

    a.meta.change()["title"] = "Changed";
    EXPECT_EQ((*a.meta)["title"], "Changed");
    EXPECT_EQ((*b.meta)["title"], "Same");
    Index copy = *index;
    copy.entries.at("b").edit.change()["favourite"] = true;
    EXPECT_TRUE(index->entries.at("b").edit->empty());
}

TEST(IndexByMember, WhatItDoesNotReadIsWordedByTheWholeRead)
{
    const char* head = R"({"version":1,"id":"p","color":"blue","entries":{)";
    const std::string texts[] = {
        std::string(head) + R"("a":{"path":"x","identity":"1"},"a":{"path":"y","identity":"2"}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1","path":"y"}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1","p\u0061th":"y"}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1","meta":{"k":1,"k":2}}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1","meta":{"k":[1}}}})",
        std::string(head) + R"("a":{"path":"x","identity":1}}})",
        std::string(head) + R"("a":{"path":"x"}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1"},}})",
        std::string(head) + R"("a":{"path":"x","identity":"1"}}} x)",
        std::string(head) + R"("a":{"path":"x","identity":"1","meta":"raw)" + "\x01" + R"("}}})",
        std::string(head) + R"("a":{"path":"x","identity":"1","meta":)" + std::string(70, '[') + std::string(70, ']')
            + "}}}",
        R"({"version":1,"id":"p","color":"blue","entries":{},"entries":{}})",
        R"({"version":1,"id":"p","entries":{}})",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(read_index_by_member(text).has_value()) << text;
        for (size_t size : piece_sizes)
            EXPECT_FALSE(read_in_pieces(text, size).has_value()) << size << " " << text;
        auto whole = record::parse<Index>(text, decode_index);
        auto read = parse_index(text);
        ASSERT_EQ(read.has_value(), whole.has_value()) << text;
        if (!whole) {
            EXPECT_EQ(read.error().message, whole.error().message) << text;
        }
    }
}

}
}
