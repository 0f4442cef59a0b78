/*
 * Pins the text form of the grouped keys: serialise writes a Keys set as compact JSON, parse reads
 * such text back or refuses it, and the mask records which providers hold a key. The first test
 * makes the full round trip, and the others feed parse hand-written text.
 */
#include "app/credentials/key_group.h"

#include <gtest/gtest.h>

using namespace quillon_lib::credentials;
using namespace quillon_lib::credentials::shared;

TEST(KeyGroupData, CompactJsonInProviderOrderWithQuotesEscaped)
{
    Keys keys;
    EXPECT_EQ(serialise(keys).view(), "{}");
    // Keys are set out of enum order, so the expected text proves that Provider decides the order.
    keys.set(Provider::NetzClientSecret, Secret("s"));
    keys.set(Provider::Agsi, Secret(R"(a"b\c)"));
    keys.set(Provider::Openai, Secret("o"));
    EXPECT_EQ(serialise(keys).view(), R"({"agsi":"a\"b\\c","openai":"o","netzClientSecret":"s"})");
    // Bits 0, 6 and 8, so 1 + 64 + 256 = 321.
    EXPECT_EQ(keys.mask(), bit_of(Provider::Agsi) | bit_of(Provider::Openai) | bit_of(Provider::NetzClientSecret));

    auto back = parse(serialise(keys).view());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get(Provider::Agsi)->view(), R"(a"b\c)");
    EXPECT_EQ(back->mask(), keys.mask());
}

TEST(KeyGroupData, ReadsAnyJsonSpellingOfTheSameObject)
{
    auto keys = parse(" {\n \"fingrid\" : \"\\u0066g\\/x\" , \"alsi\":\"a\"}\n");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->get(Provider::Fingrid)->view(), "fg/x");
    EXPECT_EQ(keys->get(Provider::Alsi)->view(), "a");
    EXPECT_TRUE(parse("{}"));
}

TEST(KeyGroupData, RefusesEverythingButAnObjectOfProviderNamesAndStrings)
{
    // The last entry lacks its closing brace.
    for (std::string_view data : { "", "[]", "null", R"({"agsi":1})", R"({"AGSI":"k"})", R"({"unknown":"k"})",
             R"({"agsi":"k","agsi":"l"})", R"({"agsi":"k"} x)", R"({"agsi":"k",})", "{\"agsi\":\"\x01\"}",
             "{\"agsi\":\"\xff\"}", R"({"agsi":"\ud800"})", R"({"agsi":"k")" }) {
        EXPECT_FALSE(parse(data)) << data;
    }
}
