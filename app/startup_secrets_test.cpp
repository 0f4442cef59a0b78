/*
 * Checks that secrets leave the environment whether or not their values are accepted. The first
 * test drives take_environment_secret directly through a table of values on a scratch variable.
 * The second runs the whole start-up step, then reads the snapshots and the environment of a real
 * child process. The snapshots are shared by the process and filled once, so the variables must be
 * set before initialise_startup_secrets is called.
 */
#include "app/startup_secrets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace quillon_lib::credentials;

namespace {

// Runs env as a child and returns all it prints, which is the environment that a process started
// now inherits.
std::string child_environment()
{
    std::string out;
    FILE* child = ::popen("/usr/bin/env", "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, child)) > 0)
        out.append(buffer, n);
    ::pclose(child);
    return out;
}

}

TEST(StartupSecrets, AcceptedValuesAreKeptAndEveryVariableIsRemoved)
{
    struct Case {
        const char* label;
        std::optional<std::string> value;
        bool kept;
    };
    // The first two rows mark the length limit: 4096 bytes are kept and 4097 are refused.
    const Case cases[] = {
        { "4096 printable bytes", std::string(4096, 'k'), true },
        { "4097 bytes", std::string(4097, 'k'), false },
        { "trailing line break", std::string("abc\n"), false },
        { "inner space", std::string("ab c"), false },
        { "tab", std::string("ab\tc"), false },
        { "byte above 0x7E", std::string("ab\x7f"), false },
        { "not UTF-8", std::string("ab\xff"), false },
        { "empty", std::string(), false },
        { "every printable byte", std::string("!~azAZ09{}"), true },
        { "unset", std::nullopt, false },
    };
    for (auto& c : cases) {
        if (c.value)
            ::setenv("AMPORA_TEST_SECRET", c.value->c_str(), 1);
        else
            ::unsetenv("AMPORA_TEST_SECRET");
        // The call must succeed even for a refused or unset value; just the inner optional tells
        // whether the value was kept.
        auto taken = take_environment_secret("AMPORA_TEST_SECRET");
        ASSERT_TRUE(taken) << c.label;
        EXPECT_EQ(taken->has_value(), c.kept) << c.label;
        if (c.kept) {
            EXPECT_EQ(**taken, *c.value) << c.label;
        }
        // Checked for refused rows too, since removal does not depend on acceptance.
        EXPECT_EQ(std::getenv("AMPORA_TEST_SECRET"), nullptr) << c.label;
    }
}

TEST(StartupSecrets, ChildrenStartedLaterSeeNoneOfTheThreeEvenRefusedOnes)
{
    ::setenv("ZENTHAL_API_KEY", "zenthal-canary-1234", 1);
    ::setenv("NETZTRANSPARENZ_CLIENT_ID", "netz id with spaces", 1);
    ::unsetenv("NETZTRANSPARENZ_CLIENT_SECRET");
    // The three variables cover an accepted value, a value refused for its spaces and an unset
    // name.
    initialise_startup_secrets();

    EXPECT_EQ(zenthal_environment_key(), std::optional<std::string>("zenthal-canary-1234"));
    EXPECT_EQ(netz_environment_keys().first, std::nullopt);
    EXPECT_EQ(netz_environment_keys().second, std::nullopt);

    std::string environment = child_environment();
    // Finding PATH proves that the child ran and its output was read; without it, the searches
    // below would also pass on empty text.
    EXPECT_NE(environment.find("PATH="), std::string::npos);
    // The last entry is the key's value, so a copy under another variable name would be found as
    // well.
    for (auto name :
        { "ZENTHAL_API_KEY", "NETZTRANSPARENZ_CLIENT_ID", "NETZTRANSPARENZ_CLIENT_SECRET", "zenthal-canary-1234" })
        EXPECT_EQ(environment.find(name), std::string::npos) << name;
}
