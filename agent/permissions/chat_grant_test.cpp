/*
 * Checks that grants survive being written as JSON and read back, and that incomplete or unknown
 * forms are refused.
 */
#include "agent/permissions/chat_grant.h"

#include <gtest/gtest.h>

namespace pellam_agent::access {

TEST(ChatGrant, EveryKindReadsBackAsWritten)
{
    std::vector<ChatGrant> grants { ExactCommandGrant { "abc" }, CommandGrant { "git status" }, EditGrant {},
        OutsideGrant { "/tmp/x", true }, WebGrant {} };
    for (const auto& grant : grants) {
        auto json = grant_json(grant);
        auto back = grant_from_json(json);
        ASSERT_TRUE(back.has_value()) << json.dump();
        // The grant structs define no equality, so the two are compared by their JSON.
        EXPECT_EQ(grant_json(*back), json);
    }
    EXPECT_EQ(grant_json(OutsideGrant { "/a", false }).dump(), R"({"kind":"outside","folder":"/a","writes":false})");
}

TEST(ChatGrant, OtherKindsAndMissingFieldsAreRefused)
{
    // In turn: an unknown kind, no command, no writes, no kind, and a text where an object is
    // needed.
    for (auto text : { R"({"kind":"shell"})", R"({"kind":"command"})", R"({"kind":"outside","folder":"/a"})",
             R"({"folder":"/a"})", R"("edit")" }) {
        EXPECT_FALSE(grant_from_json(ampora::json::Value::parse(text)).has_value()) << text;
    }
}

}
