// Tests of reading an index a member at a time against reading it as one document.
#include "library/store/index_by_member.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace record = ampora::json::record;

// The yardstick of these tests: the text parsed as one document and then decoded. It takes the
// value without looking for a failure, so it suits only texts that must decode.
Index whole_read(std::string_view text) { return record::parse<Index>(text, decode_index).value(); }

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
        // Encoding both sides brings the members around the entries into the comparison, which the
        // check of the entries alone would leave out.
        EXPECT_EQ(encode(to_json(*pieces)), encode(to_json(whole))) << text;
        EXPECT_EQ(pieces->entries, whole.entries) << text;
    }
}

TEST(IndexByMember, ReadsWhenAFileWasSeenAsTheWholeDocumentDoes)
{
    // 18446744073709551615 is the largest unsigned 64-bit number and 18446744073709551616 is one
    // past it; 9223372036854775807 is the largest signed one. The other texts vary how a number is
    // spelled, escape a key, or drop, add or repeat a member.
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
        // Closes the entry, the entries and the index, so that whether the text is valid turns on
        // the seen value alone.
        text += "}}}";
        auto pieces = read_index_by_member(text);
        auto whole = record::parse<Index>(text, decode_index);
        // Which values are accepted is not listed here: the two reads need only agree, so a change
        // to what one accepts must reach the other.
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
    // Compares addresses, not contents: equal but separate values would fail here.
    EXPECT_EQ(&*a.meta, &*b.meta);
    EXPECT_NE(&*a.meta, &*index->entries.at("c").meta);
    // An edit that was not written reads as null, unlike the empty object that a and b were given.
    EXPECT_TRUE(index->entries.at("c").edit->is_null());

    // The change has to part a from the value it shares; made in place, it would show in b as
    // well.
    a.meta.change()["title"] = "Changed";
    EXPECT_EQ((*a.meta)["title"], "Changed");
    EXPECT_EQ((*b.meta)["title"], "Same");
    // The same must hold between whole indexes: a change made through the copy leaves the
    // original's edit empty.
    Index copy = *index;
    copy.entries.at("b").edit.change()["favourite"] = true;
    EXPECT_TRUE(index->entries.at("b").edit->empty());
}

TEST(IndexByMember, WhatItDoesNotReadIsWordedByTheWholeRead)
{
    // Leaves the entries and the index open, so a text that goes on from here needs two more
    // braces after its last entry's own.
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
        auto whole = record::parse<Index>(text, decode_index);
        // The member read having declined, parse_index must still reach the verdict of the
        // one-document read and, for a refusal, the same message.
        auto read = parse_index(text);
        ASSERT_EQ(read.has_value(), whole.has_value()) << text;
        if (!whole) {
            EXPECT_EQ(read.error().message, whole.error().message) << text;
        }
    }
}

}
}
