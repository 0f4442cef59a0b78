#include "platform/json/append.h"

#include <gtest/gtest.h>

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
