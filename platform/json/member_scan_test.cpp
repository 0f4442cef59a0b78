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
}

}
}
