/*
 * Checks how a request body becomes arguments or raw bytes, and the exact text of the two messages
 * a page receives. The shape tests compare whole strings, so a change in key order or spacing
 * fails them.
 */
#include "platform/shell/page_messages.h"

#include <gtest/gtest.h>

using namespace ampora;
using namespace ampora::shell;

TEST(InvokeBody, JsonBytesAndEmptyBodies)
{
    auto empty = read_invoke_body({ { "content-type", "application/json" } }, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(json::write(empty->arguments()), "{}");

    auto bytes = read_invoke_body(
        { { "content-type", "application/octet-stream" }, { "x-workbook-name", "a.xlsx" } }, std::string("\0\1", 2));
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(bytes->is_bytes());
    EXPECT_EQ(std::get<Bytes>(bytes->body).data.size(), 2u);
    EXPECT_EQ(bytes->headers.at("x-workbook-name"), "a.xlsx");

    // Valid syntax, but the repeated key must make the reader refuse the body.
    auto broken = read_invoke_body({}, "{\"a\":1,\"a\":2}");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().message.starts_with("The request body is not valid JSON: ")) << broken.error().message;

    // The explicit length keeps the NUL: 7 characters of JSON, the NUL, then 4 of junk make 12.
    // The reader must complain at column 8, not stop there as at the end of a C string.
    auto trailing = read_invoke_body({}, std::string("{\"a\":1}\0junk", 12));
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error().message,
        "The request body is not valid JSON: unexpected character U+0000 (NUL); expected end of input at line 1 "
        "column 8");
}

TEST(PageMessages, EventAndChannelShapes)
{
    EXPECT_EQ(event_message("dock-popup", 3, "pane-chat"),
        R"({"type":"event","event":"dock-popup","id":3,"payload":"pane-chat"})");
    json::Value envelope = json::Value::object();
    envelope["index"] = 0;
    envelope["end"] = true;
    EXPECT_EQ(channel_message_text(7, envelope), R"({"type":"channel","channel":7,"data":{"index":0,"end":true}})");
}
