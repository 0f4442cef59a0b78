/*
 * Feeds small JSON texts through `json::read` and checks the resulting value, its rewritten text
 * or the exact wording of the refusal. A read gives a result that is tested for success first,
 * then dereferenced for the value or asked for `error().message`. The error tests fix line and
 * column numbers too, so a change in how the reader counts bytes shows up here. The remaining
 * tests cover equality, sorted writing, the phrases used in type errors, and reading byte arrays
 * as binary.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

using namespace ampora;

TEST(JsonRead, KeepsKeyOrderAndNumberKinds)
{
    // The last number is 2^64 - 1, too large for a signed 64-bit integer, so it survives only if
    // the reader keeps unsigned integers. `2.0` must likewise stay a float, or it would be written
    // back as `2`.
    auto value = json::read(R"({"z":1,"a":2.0,"m":-3,"big":18446744073709551615})");
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(json::write(*value), R"({"z":1,"a":2.0,"m":-3,"big":18446744073709551615})");
    EXPECT_TRUE((*value)["z"].is_number_integer());
    EXPECT_TRUE((*value)["a"].is_number_float());
}

TEST(JsonRead, RefusalsNameWhatAndWhere)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // Builds on `std::string` because a NUL inside a plain C string literal would end the text
    // when it is converted, and the bytes after it would not reach the reader.
    auto nul = [](std::string before, std::string after) { return before + '\0' + after; };
    // Columns count bytes from 1 and name the last byte read. In the first case the closing quote
    // of the second `"a"` is byte 10, which is where the repeated key is known. Text that ends too
    // early is reported one past its end: `[1,2` has 4 bytes and gives column 5.
    const Case cases[] = {
        { R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10" },
        { "{\"outer\":{\"b\":true,\n\"b\":false}}", "duplicate field `b` at line 2 column 3" },
        { "[1,2", "at line 1 column 5" },
        { "", "at line 1 column 1" },
        { "{\"a\":1} x", "at line 1 column 9" },
        { "\"\xff\"", "invalid string" },
        // A NUL byte does not end the text: neither what follows it nor the NUL itself is dropped.
        { nul(R"({"a":1})", "junk"), "unexpected character U+0000 (NUL); expected end of input at line 1 column 8" },
        { nul("[1]\n", ""), "unexpected character U+0000 (NUL); expected end of input at line 2 column 1" },
        { nul(R"({"a":)", "1}"), "unexpected character U+0000 (NUL) at line 1 column 6" },
        { nul("", "{}"), "unexpected character U+0000 (NUL) at line 1 column 1" },
        { nul(R"(["a)", R"(b"])"), "control character U+0000 (NUL) must be escaped" },
        { R"({"n":1e999})", "number out of range at line 1 column 10" },
        { "[-1e400]", "number out of range at line 1 column 7" },
    };
    for (auto& c : cases) {
        auto value = json::read(c.text);
        ASSERT_FALSE(value) << c.text;
        // Matched as a substring, so a case may give only the position or only the reason.
        EXPECT_NE(value.error().message.find(c.message), std::string::npos)
            << c.text << " -> " << value.error().message;
    }
}

TEST(JsonRead, RefusalsRepeatOnlyAShortValidExcerpt)
{
    // What was read last, which can be a whole upload or invalid bytes, is never repeated.
    const std::string huge(100'000, 'A');
    // Compared in full below, unlike the table above, so extra text in a message fails the test.
    // The huge literal is refused at its first byte, column 6, just like the single `N`.
    const std::pair<std::string, std::string> syntax[] = {
        { R"({"a":N})", "invalid literal at line 1 column 6" },
        { "{\"a\":\"\xff\"}", "invalid string: ill-formed UTF-8 byte at line 1 column 7" },
        { "{\"a\":" + huge + "}", "invalid literal at line 1 column 6" },
        { "{\"a\":1,x}", "invalid literal; expected string literal at line 1 column 8" },
    };
    for (const auto& [text, message] : syntax) {
        auto value = json::read(text);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message, message);
    }
    auto duplicate = json::read("{\"" + huge + "\":1,\"" + huge + "\":2}");
    ASSERT_FALSE(duplicate);
    // The column is the closing quote of the second key: brace and quote take 2 bytes, the first
    // key 100000, then `":1,"` takes 5 and the second key with its quote 100001, together 200008.
    // The key is cut to 40 characters, but the position still counts all of it.
    EXPECT_EQ(
        duplicate.error().message, "duplicate field `" + std::string(40, 'A') + "\u2026` at line 1 column 200008");
    EXPECT_EQ(json::invalid_type(json::Value(huge), "a boolean"),
        "invalid type: string \"" + std::string(40, 'A') + "\u2026\", expected a boolean");
    EXPECT_EQ(json::excerpt("ab\xff"), "ab\uFFFD");
    // Exactly 40 characters is the longest text repeated whole; no ellipsis is added at the
    // boundary.
    EXPECT_EQ(json::excerpt(std::string(40, 'x')), std::string(40, 'x'));
    const std::string_view names[] = { "a", "b" };
    EXPECT_EQ(json::unknown_variant(huge, names),
        "unknown variant `" + std::string(40, 'A') + "\u2026`, expected `a` or `b`");
}

TEST(JsonRead, RefusesNestingBeyondTheLimit)
{
    // 300 levels exceed the default limit of 256 but fit the raised limit of 400, which shows that
    // the option replaces the default.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    auto value = json::read(deep);
    ASSERT_FALSE(value);
    EXPECT_NE(value.error().message.find("nesting deeper than 256 levels"), std::string::npos);
    EXPECT_TRUE(json::read(deep, { .max_depth = 400 }));
    std::string deeper = std::string(600, '[') + std::string(600, ']');
    // The limit is inclusive: 600 levels pass with a limit of 600 and fail with 599.
    EXPECT_TRUE(json::read(deeper, { .max_depth = 600 }));
    EXPECT_FALSE(json::read(deeper, { .max_depth = 599 }));
}

TEST(JsonEqual, IntegersAndFloatsDifferButKeyOrderDoesNot)
{
    // Both texts must be valid JSON, since the read results are dereferenced without a check.
    auto same = [](const char* a, const char* b) { return json::equal(*json::read(a), *json::read(b)); };
    EXPECT_FALSE(same("1", "1.0"));
    EXPECT_TRUE(same("1", "1"));
    EXPECT_TRUE(same("-0.5", "-0.5"));
    EXPECT_TRUE(same(R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})"));
    // A missing member and a member holding null are different.
    EXPECT_FALSE(same(R"({"a":1})", R"({"a":1,"b":null})"));
    EXPECT_FALSE(same("[1,2]", "[2,1]"));
    EXPECT_FALSE(same("null", "false"));
    // The integer and float distinction also holds inside nested objects.
    EXPECT_FALSE(same(R"({"a":{"x":1}})", R"({"a":{"x":1.0}})"));
}

TEST(JsonWrite, SortedFormsOrderKeysByByteAtEveryLevel)
{
    // Uppercase `Z` (0x5A) sorts before lowercase `z` (0x7A) because bytes are compared, not
    // letters. The object inside the array is sorted as well.
    auto value = *json::read(R"({"b":{"z":1,"Z":2},"a":[{"y":1,"x":2}]})");
    EXPECT_EQ(json::write_sorted(value), R"({"a":[{"x":2,"y":1}],"b":{"Z":2,"z":1}})");
    EXPECT_EQ(json::write_sorted_pretty(*json::read(R"({"b":1,"a":true})")), "{\n  \"a\": true,\n  \"b\": 1\n}");
}

TEST(JsonDescribe, NamesValuesForTypeErrors)
{
    EXPECT_EQ(json::invalid_type(json::Value("abc"), "a boolean"), R"(invalid type: string "abc", expected a boolean)");
    EXPECT_EQ(json::invalid_type(json::Value(nullptr), "a string"), "invalid type: null, expected a string");
    EXPECT_EQ(json::describe(json::Value(2.5)), "floating point `2.5`");
    EXPECT_EQ(json::describe(json::Value(-1)), "integer `-1`");
    // Containers are named by kind only, so a large value cannot swell the message.
    EXPECT_EQ(json::describe(json::Value::array()), "sequence");
    EXPECT_EQ(json::describe(json::Value::object()), "map");
}

TEST(JsonDescribe, ListsTheVariantsOfAnUnknownName)
{
    // The wording depends on how many names there are: one stands alone, two are joined with `or`,
    // and three are introduced by `one of` and separated by commas.
    std::string_view one[] = { "a" };
    std::string_view two[] = { "claude", "codex" };
    std::string_view three[] = { "source", "chat", "deliverable" };
    EXPECT_EQ(json::unknown_variant("x", one), "unknown variant `x`, expected `a`");
    EXPECT_EQ(json::unknown_variant("Claude", two), "unknown variant `Claude`, expected `claude` or `codex`");
    EXPECT_EQ(json::unknown_variant("note", three),
        "unknown variant `note`, expected one of `source`, `chat`, `deliverable`");
}

TEST(JsonRead, ByteArraysAtTheAskedPathsBecomeBinary)
{
    // The path reads as key `rows`, every element of that array, then keys `file` and `bytes`. It
    // starts at the root, so the top-level `bytes` in the text below does not match.
    const json::ReadOptions options { .byte_arrays = { { "rows", "*", "file", "bytes" } } };
    auto read = json::read(R"({"rows":[{"file":{"bytes":[0,37,255]}},{"file":{"bytes":[]}}],"bytes":[1,2]})", options);
    ASSERT_TRUE(read) << read.error().message;
    const json::Value& first = (*read)["rows"][0]["file"]["bytes"];
    ASSERT_TRUE(first.is_binary());
    EXPECT_EQ(first.get_binary(), (std::vector<uint8_t> { 0, 37, 255 }));
    EXPECT_TRUE((*read)["rows"][1]["file"]["bytes"].is_binary());
    // An empty array counts as zero bytes and becomes empty binary, not an empty array.
    EXPECT_TRUE((*read)["rows"][1]["file"]["bytes"].get_binary().empty());
    // The same key elsewhere keeps its meaning.
    EXPECT_TRUE((*read)["bytes"].is_array());

    // Anything but bytes there reads exactly as without the option, so readers name what was sent.
    for (const char* bytes :
        { "[1,256]", "[1,-1]", "[1,2.0]", "[1,\"a\"]", "[1,[2]]", "[null]", "[1,{}]", "{\"a\":1}" }) {
        // Several of these start with a valid byte, such as `[1,256]`, so the reader has already
        // accepted the 1 when it meets the element that rules binary out. The result must still
        // hold that 1 as an ordinary number.
        std::string text = std::string(R"({"rows":[{"file":{"bytes":)") + bytes + "}}]}";
        auto plain = json::read(text);
        auto asked = json::read(text, options);
        ASSERT_TRUE(plain && asked) << text;
        EXPECT_TRUE(json::equal(*plain, *asked)) << text << " -> " << json::write(*asked);
        EXPECT_FALSE((*asked)["rows"][0]["file"]["bytes"].is_binary()) << text;
    }
    // A path step "*" is an array element, not a key named "*".
    auto keyed = json::read(R"({"rows":{"*":{"file":{"bytes":[1]}}}})", options);
    // Here `rows` is an object, so the array step cannot match even though its key is spelled `*`.
    EXPECT_TRUE((*keyed)["rows"]["*"]["file"]["bytes"].is_array());
}
