#include "platform/json/append.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

using namespace ampora;

namespace {

// The JSON library's own compact text, which the appended text must equal byte for byte.
std::string library_dump(const json::Value& value)
{
    return value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// Its text with every character above ASCII escaped, but DEL, which is ASCII, kept as it is.
std::string library_ascii_dump(const json::Value& value)
{
    std::string text = value.dump(-1, ' ', true, json::Value::error_handler_t::replace);
    for (size_t at = text.find("\\u007f"); at != std::string::npos; at = text.find("\\u007f", at))
        text.replace(at, 6, "\x7F");
    return text;
}

bool ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}

TEST(JsonAppend, StringsAreQuotedAsTheWriterQuotesThem)
{
    std::string every_ascii_byte;
    for (int byte = 0; byte < 0x80; ++byte)
        every_ascii_byte += static_cast<char>(byte);
    std::vector<std::string> texts = {
        "",
        "plain",
        every_ascii_byte,
        "line\nnext\ttab \"quoted\" back\\slash",
        "Strompreis \xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x94\x8C",
        "broken \xFF end",
        "cut \xE2\x82",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80",
        std::string("nul \0 inside", 12),
    };
    // Plain text is tested eight bytes at a time: each byte that needs a look, at every place of a
    // word and across words.
    for (std::string_view special :
        { std::string_view("\0", 1), std::string_view("\x1F"), std::string_view("\""), std::string_view("\\"),
            std::string_view("\x7F"), std::string_view("\xC3\xBC"), std::string_view("\xFF") }) {
        for (size_t at = 0; at <= 18; ++at) {
            std::string text = "abcdefghijklmnopqrstuvwx";
            text.insert(at, special);
            texts.push_back(text);
        }
    }
    // Long texts are escaped a piece at a time: escapes and multi-byte characters on every side
    // of the pieces' borders, and long plain runs.
    std::string long_text;
    while (long_text.size() < 20'000)
        long_text += "{\"k\":\"v\u2019 \xF0\x9F\x94\x8C\\\n\x01\"}";
    texts.push_back(long_text);
    texts.push_back(std::string(9'000, 'a') + "\"" + std::string(9'000, 'b'));
    for (const auto& text : texts) {
        std::string out = "[";
        json::append_string(out, text);
        EXPECT_EQ(out, "[" + library_dump(json::Value(text))) << text;
    }
}

TEST(JsonAppend, ValuesAppendWhatTheWriterWrites)
{
    for (const char* text : {
             R"({"z":1,"a":2.5,"m":[-3,null,true,"x\u0001"],"big":18446744073709551615})",
             R"({"empty":{},"none":[],"nested":[[{"k\"ey":[false,1e300,-0.0]}],{}],"":"\u00fc"})",
             R"("top")",
             R"(null)",
             R"([0.1,1.0,5e-324,1.7976931348623157e308,-9223372036854775808,0,-1.5e-7,123456789.125])",
         }) {
        auto value = json::read(text);
        ASSERT_TRUE(value) << value.error().message;
        std::string out = "prefix";
        json::append_value(out, *value);
        EXPECT_EQ(out, "prefix" + library_dump(*value)) << text;
    }
    for (double odd : { std::nan(""), HUGE_VAL, -HUGE_VAL }) {
        std::string out;
        json::append_value(out, json::Value(odd));
        EXPECT_EQ(out, library_dump(json::Value(odd)));
    }
    json::Value broken = json::Value::object();
    broken["bad \xFF key"] = json::Value::array({ "bad \xC0 value" });
    std::string out;
    json::append_value(out, broken);
    EXPECT_EQ(out, library_dump(broken));
}

TEST(JsonAppend, EscapedStringsAreAsciiAndReadBackTheSame)
{
    std::vector<std::string> texts = {
        "",
        "plain ascii \x7F",
        "\xC3\xBC",
        "\xE2\x80\x99",
        "\xF0\x9F\x94\x8C",
        "\xC3\xBCstart and end\xF0\x9F\x94\x8C",
        "\xE2\x86\x92"
        "end",
        "it\xE2\x80\x99s \"quoted\"\xE2\x86\x92\\\n\xC3\xA9\t\x01\xF0\x90\x80\x80",
        "edges \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        "broken \xFF and \xE2\x82 cut \xC3\xBC",
    };
    // Characters at every place of an eight-byte word and across the 4096-byte pieces the text is
    // escaped in, where a character may begin in one piece and end in the next.
    for (std::string_view character : { "\xC3\xBC", "\xE2\x80\x99", "\xF0\x9F\x94\x8C" }) {
        for (size_t at = 0; at <= 9; ++at)
            texts.push_back(std::string(at, 'a') + std::string(character) + "\"b");
        for (size_t before = 4090; before <= 4100; ++before)
            texts.push_back("\n" + std::string(before, 'x') + std::string(character) + std::string(before, 'y'));
    }
    std::string dense;
    while (dense.size() < 20'000)
        dense += "\xE2\x86\x92\\\xF0\x9F\x94\x8C\x01\xC3\xA4"
                 "a";
    texts.push_back(dense);
    for (const auto& text : texts) {
        std::string out = "[";
        json::append_string(out, text, json::NonAscii::Escaped);
        EXPECT_TRUE(ascii(out)) << text;
        EXPECT_EQ(out, "[" + library_ascii_dump(json::Value(text))) << text;
        auto read = json::read(out.substr(1));
        ASSERT_TRUE(read) << read.error().message;
        // Text that is not UTF-8 reads back with its replacement characters, as the plain text does.
        EXPECT_EQ(*read, *json::read(library_dump(json::Value(text)))) << text;
    }
}

TEST(JsonAppend, EscapedValuesEscapeEveryKeyAndString)
{
    auto value = json::read(R"({"z\u00fc":["\u2019",{"\ud83d\udd0c":"\u2192"}],"a":1.5,"n":null})");
    ASSERT_TRUE(value) << value.error().message;
    std::string out;
    json::append_value(out, *value, json::NonAscii::Escaped);
    EXPECT_EQ(out, library_ascii_dump(*value));
    std::string sorted;
    json::append_sorted(sorted, *value, json::NonAscii::Escaped);
    EXPECT_EQ(sorted, library_ascii_dump(json::sorted(*value)));
    EXPECT_TRUE(ascii(out) && ascii(sorted));
}
