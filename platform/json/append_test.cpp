#include "platform/json/append.h"

#include <gtest/gtest.h>

using namespace ampora;

TEST(JsonAppend, StringsAreQuotedAsTheWriterQuotesThem)
{
    std::string every_ascii_byte;
    for (int byte = 0; byte < 0x80; ++byte)
        every_ascii_byte += static_cast<char>(byte);
    const std::string texts[] = {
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
    for (const auto& text : texts) {
        std::string out = "[";
        json::append_string(out, text);
        EXPECT_EQ(out, "[" + json::write(json::Value(text))) << text;
    }
}

TEST(JsonAppend, ValuesAppendWhatTheWriterWrites)
{
    auto value = json::read(R"({"z":1,"a":2.5,"m":[-3,null,true,"x\u0001"],"big":18446744073709551615})");
    ASSERT_TRUE(value) << value.error().message;
    std::string out = "prefix";
    json::append_value(out, *value);
    EXPECT_EQ(out, "prefix" + json::write(*value));
}
