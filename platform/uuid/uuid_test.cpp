#include "platform/uuid/uuid.h"

#include <gtest/gtest.h>

#include <set>

using ampora::Uuid;

TEST(Uuid, VersionFourBitsAndUniqueness)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto text = Uuid::v4().to_string();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, ParsesBothFormsInEitherCase)
{
    const char* forms[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950e",
        "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e",
        "0F8FAD5BD9CB469FA16570867728950E",
    };
    for (auto form : forms) {
        auto parsed = Uuid::parse(form);
        ASSERT_TRUE(parsed) << form;
        EXPECT_EQ(parsed->to_string(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    }
}

TEST(Uuid, RefusesOtherShapes)
{
    const char* bad[] = {
        "",
        "not-a-uuid",
        "0f8fad5b-d9cb-469f-a165-70867728950",
        "0f8fad5b-d9cb-469f-a165-70867728950e0",
        "0f8fad5bd9cb-469f-a165-70867728950e0",
        "0f8fad5b-d9cb-469f-a165-70867728950g",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "0f8fad5b d9cb 469f a165 70867728950e",
    };
    for (auto text : bad)
        EXPECT_FALSE(Uuid::parse(text)) << text;
}
