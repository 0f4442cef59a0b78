// Tests of reading batch records from the page's JSON.
#include "library/store/row.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

using ampora::json::Value;

Value parsed(const std::string& text) { return ampora::json::read(text).value(); }

// As the request reader gives it: an upload's bytes as one binary value.
Value parsed_with_bytes(const std::string& text)
{
    return ampora::json::read(text, { .byte_arrays = { { "*", "file", "bytes" } } }).value();
}

TEST(Row, ReadsEveryMember)
{
    auto rows = read_rows(parsed(
        R"([{"item":{"id":"disk-item-a"},"folder":"a/b","file":{"name":"x.pdf","bytes":[0,37,255]},"session":null,"extra":1},
            {"item":5,"folder":null,"file":null,"session":{"id":"s"}}])"));
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->size(), 2u);
    const Row& first = (*rows)[0];
    EXPECT_EQ(first.item["id"], "disk-item-a");
    EXPECT_EQ(first.folder, "a/b");
    ASSERT_TRUE(first.file);
    EXPECT_EQ(first.file->name, "x.pdf");
    EXPECT_EQ(first.file->type, "");
    EXPECT_EQ(first.file->bytes, std::string("\x00\x25\xff", 3));
    EXPECT_FALSE(first.session);
    const Row& second = (*rows)[1];
    EXPECT_EQ(second.item, 5);
    EXPECT_FALSE(second.folder);
    EXPECT_FALSE(second.file);
    EXPECT_EQ((*second.session)["id"], "s");

    auto binary = read_rows(parsed_with_bytes(R"([{"item":{},"file":{"name":"x.pdf","bytes":[0,37,255]}}])"));
    ASSERT_TRUE(binary) << binary.error().message;
    EXPECT_EQ((*binary)[0].file->bytes, std::string("\x00\x25\xff", 3));

    // Numbers built in memory are signed; they read the same.
    Value built = { { "item", Value::object() }, { "file", { { "name", "b" }, { "bytes", Value::array({ 1, 2 }) } } } };
    EXPECT_EQ(read_row(built).value().file->bytes, "\x01\x02");
}

TEST(Row, RefusesMistypedMembers)
{
    const std::pair<std::string, std::string> cases[] = {
        { R"({"rows":1})", "invalid type: map, expected a sequence" },
        { R"([1])", "invalid type: integer `1`, expected struct Row" },
        { R"([{"folder":"a"}])", "missing field `item`" },
        { R"([{"item":{},"folder":3}])", "invalid type: integer `3`, expected a string" },
        { R"([{"item":{},"file":"x"}])", "invalid type: string \"x\", expected struct Original" },
        { R"([{"item":{},"file":{"bytes":[]}}])", "missing field `name`" },
        { R"([{"item":{},"file":{"name":"x"}}])", "missing field `bytes`" },
        { R"([{"item":{},"file":{"name":"x","bytes":[256]}}])", "invalid value: integer `256`, expected u8" },
        { R"([{"item":{},"file":{"name":"x","bytes":[-1]}}])", "invalid value: integer `-1`, expected u8" },
        { R"([{"item":{},"file":{"name":"x","bytes":[1.5]}}])", "invalid type: floating point `1.5`, expected u8" },
        { R"([{"item":{},"file":{"name":"x","bytes":"AQ=="}}])", "invalid type: string \"AQ==\", expected a sequence" },
    };
    for (const auto& [text, message] : cases) {
        for (auto read : { parsed, parsed_with_bytes }) {
            auto rows = read_rows(read(text));
            ASSERT_FALSE(rows) << text;
            EXPECT_EQ(rows.error().message, message) << text;
        }
    }
}

}
}
