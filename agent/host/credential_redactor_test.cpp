#include "agent/host/credential_redactor.h"

#include <gtest/gtest.h>

using pellam_agent::process::CredentialRedactor;

TEST(CredentialRedactor, CollectsTheCredentialVariablesAndTheKey)
{
    CredentialRedactor redactor({ "ANTHROPIC_API_KEY=sk-ant-123", "HOME=/home/x", "OPENAI_API_KEY=", "PATH=/bin" },
        { "extra-key" }, { "token" });
    EXPECT_TRUE(redactor.holds_credentials());
    EXPECT_EQ(redactor.text("a sk-ant-123 b sk-ant-123 c extra-key token /home/x"),
        "a [redacted] b [redacted] c [redacted] [redacted] /home/x");
    EXPECT_FALSE(redactor.contains("/bin"));

    CredentialRedactor token_only({ "HOME=/x" }, {}, { "token" });
    EXPECT_FALSE(token_only.holds_credentials());
    EXPECT_TRUE(token_only.contains("a token"));
}

TEST(CredentialRedactor, LongerSecretGoesFirstAndKeysAreSearched)
{
    CredentialRedactor redactor({}, { "abc", "xxabcxx" });
    EXPECT_EQ(redactor.text("1 xxabcxx 2 abc"), "1 [redacted] 2 [redacted]");
    EXPECT_TRUE(redactor.contains_value(ampora::json::Value::parse(R"({"abc":1})")));
    EXPECT_TRUE(redactor.contains_value(ampora::json::Value::parse(R"([1,["zabc"]])")));
    EXPECT_FALSE(redactor.contains_value(ampora::json::Value::parse(R"({"a":[1,true,null]})")));
    std::string untouched = "no secret here";
    redactor.display_text(untouched);
    EXPECT_EQ(untouched, "no secret here");
    EXPECT_FALSE(CredentialRedactor().contains_value("abc"));
}
