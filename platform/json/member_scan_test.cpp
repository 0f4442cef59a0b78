// Tests of splitting an object text into member slices.
#include "platform/json/member_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace ampora::json {
namespace {

struct Split {
    std::vector<std::pair<std::string, std::string>> members;
    bool split = true;
};

Split scan(std::string_view text)
{
    Split out;
    MemberScan members(text);
    while (auto member = members.next())
        out.members.emplace_back(member->quoted_key, member->value);
    out.split = members.split();
    return out;
}

TEST(MemberScan, SplitsMembersAtTheirOwnLevelOnly)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> members;
    };
    const Case cases[] = {
        { " {} ", {} },
        { "{\"a\":1,\"b\" : true ,\n\"c\":null}", { { "\"a\"", "1" }, { "\"b\"", "true" }, { "\"c\"", "null" } } },
        { R"({"a\"}":"x,}\"]","b":-1.5e3})", { { R"("a\"}")", R"("x,}\"]")" }, { "\"b\"", "-1.5e3" } } },
        { R"({"o":{"p":[1,{"q":"]}"}],"r":{}},"n":[]})",
            { { "\"o\"", R"({"p":[1,{"q":"]}"}],"r":{}})" }, { "\"n\"", "[]" } } },
        // Slices are only split here: a slice that does not read is for its reader to refuse.
        { R"({"a":[},"b":tru})", { { "\"a\"", "[}" }, { "\"b\"", "tru" } } },
    };
    for (const Case& c : cases) {
        Split split = scan(c.text);
        EXPECT_TRUE(split.split) << c.text;
        EXPECT_EQ(split.members, c.members) << c.text;
    }
}

TEST(MemberScan, QuotesAndEscapesAreFoundWhereverTheyFallInTheText)
{
    // Texts are searched several bytes at a time: escaped quotes, escaped backslashes and closing
    // quotes at every offset, before and after the first whole group of bytes.
    for (size_t n = 0; n < 20; ++n) {
        const std::string plain(n, 'p');
        const std::string key = "\"" + plain + "\\\"" + plain + "\"";
        const std::string value = "\"" + plain + "\\\\\"";
        const std::string list = "[\"" + plain + "]\"]";
        Split split = scan("{" + key + ":" + value + ",\"n\":" + list + "}");
        EXPECT_TRUE(split.split) << n;
        const std::vector<std::pair<std::string, std::string>> members = { { key, value }, { "\"n\"", list } };
        EXPECT_EQ(split.members, members) << n;
    }
}

TEST(MemberScan, TextsThatDoNotSplitAsOneObjectAreLeftToTheWholeRead)
{
    for (std::string_view text : { "", "[]", "{", "{\"a\":1", "{\"a\":1,}", "{,}", "{\"a\" 1}", "{\"a\":}", "{a:1}",
             "{\"a\":\"open}", "{\"a\":[1,2}", "{} {}", "{}x", "\xef\xbb\xbf{}" }) {
        EXPECT_FALSE(scan(text).split) << text;
    }
}

// Splits `text`, reading each object value with a scan of its own as the index reader does, and
// each other value as a slice; an object value's members are given as "key=value" pairs.
Split scan_nested(std::string_view text)
{
    Split out;
    MemberScan members(text);
    while (auto key = members.next_key()) {
        if (members.rest().starts_with('{')) {
            MemberScan inner(members.rest(), AfterObject::Anything);
            std::string read;
            while (auto member = inner.next())
                read += std::string(member->quoted_key) + "=" + std::string(member->value) + ";";
            if (!inner.split())
                read += "(broken)";
            out.members.emplace_back(*key, read);
            members.skip(inner.end());
        } else if (auto value = members.value()) {
            out.members.emplace_back(*key, *value);
        }
    }
    out.split = members.split();
    return out;
}

TEST(MemberScan, AnObjectValueCanBeSplitByAScanOfItsOwnAndTheMembersAfterItFollow)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> members;
        bool split = true;
    };
    const Case cases[] = {
        { R"({"a":{"p":"}","q":[1,{}]} , "b":2,"c":{ },"d":"{"})",
            { { "\"a\"", R"("p"="}";"q"=[1,{}];)" }, { "\"b\"", "2" }, { "\"c\"", "" }, { "\"d\"", "\"{\"" } } },
        // The scan of a value stops at its closing brace, whatever follows; the outer scan then
        // refuses what may not follow a member.
        { R"({"a":{"x":1} "b":2})", { { "\"a\"", R"("x"=1;)" } }, false },
        { R"({"a":{"x":1,}})", { { "\"a\"", R"("x"=1;(broken))" } }, false },
        { R"({"a":{"x":1})", { { "\"a\"", R"("x"=1;)" } }, false },
    };
    for (const Case& c : cases) {
        Split split = scan_nested(c.text);
        EXPECT_EQ(split.split, c.split) << c.text;
        EXPECT_EQ(split.members, c.members) << c.text;
        // Read whole, the text splits into as many members.
        if (c.split) {
            Split whole = scan(c.text);
            ASSERT_EQ(whole.members.size(), split.members.size()) << c.text;
        }
    }
    MemberScan alone("{\"x\":1}tail", AfterObject::Anything);
    EXPECT_TRUE(alone.next());
    EXPECT_FALSE(alone.next());
    EXPECT_TRUE(alone.split());
    EXPECT_EQ(alone.end(), 7u);
    EXPECT_FALSE(scan("{\"x\":1}tail").split);
}

TEST(MemberScan, StringsAreReadWhenTheyHoldEscapes)
{
    EXPECT_EQ(string_text(R"("plain key")"), "plain key");
    EXPECT_EQ(string_text(R"("tab\there \u00e9")"), "tab\there \xc3\xa9");
    EXPECT_EQ(string_text("\"caf\xc3\xa9\""), "caf\xc3\xa9");
    EXPECT_EQ(string_text("\"bad \xff\""), std::nullopt);
    EXPECT_EQ(string_text("\"raw\ttab\""), std::nullopt);
    EXPECT_EQ(string_text(R"("\q")"), std::nullopt);
    for (std::string_view slice : { "12", "\"", "\"a", "a\"" })
        EXPECT_EQ(string_text(slice), std::nullopt) << slice;
    // Plain text is told eight bytes at a time: a byte that needs reading is found at any offset.
    for (size_t n = 0; n < 20; ++n) {
        const std::string plain(n, 'p');
        EXPECT_EQ(string_text("\"" + plain + "\tx\""), std::nullopt) << n;
        EXPECT_EQ(string_text("\"" + plain + "\"x\""), std::nullopt) << n;
        EXPECT_EQ(string_text("\"" + plain + "\\u0041\""), plain + "A") << n;
        EXPECT_EQ(string_text("\"" + plain + "\xc3\xa9\""), plain + "\xc3\xa9") << n;
        EXPECT_EQ(string_text("\"" + plain + "\x7f\""), plain + "\x7f") << n;
    }
}

}
}
