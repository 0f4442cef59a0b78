// Tests of version words and the version gates.
#include "agent/programs/version_gate.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using namespace pellam_agent::discover;

// Each case is one line a program might print, with the version read from it. Words are tried in
// order, and the first made of exactly three numbers wins.
TEST(VersionGate, ReadsTheFirstWordOfThreeNumbers)
{
    struct Case {
        std::string_view text;
        std::optional<Version> version;
    };
    const Case cases[] = {
        { "2.1.340 (Claude Code)", Version { 2, 1, 340 } },
        { "codex-cli 0.172.3", Version { 0, 172, 3 } },
        { "v 2.1 2.1.340.1 2.1.340-beta 2.1.340, x2.1.340 1.2.3", Version { 1, 2, 3 } },
        { "+2.+0.+1", Version { 2, 0, 1 } },
        { "18446744073709551615.0.0", Version { 18446744073709551615u, 0, 0 } },
        { "18446744073709551616.0.0", std::nullopt },
        { "2.-1.0 2..0 +.1.1 ++1.1.1", std::nullopt },
        { "tool\u00a03.0.0", Version { 3, 0, 0 } },
        { "", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_version(c.text), c.version) << c.text;
}

TEST(VersionGate, ClaudeCodeNeedsAtLeastTheOldestDrivenVersion)
{
    // No administrator problem is reported, so the version line alone decides the result.
    auto no_admin = [] { return std::optional<std::string>(); };
    const std::string needs = "update it (in Terminal: claude update). Pellam needs 2.1.332 or newer.";
    struct Case {
        std::string_view line;
        std::optional<std::string> problem;
    };
    // Numbers are compared from the left: 3.0.0 passes although 0 is below 332, and 1.9.999 fails
    // although 999 is above it. A line without a version is a problem too, and the message quotes
    // that line.
    const Case cases[] = {
        { "2.1.332 (Claude Code)", std::nullopt },
        { "3.0.0", std::nullopt },
        { "2.1.331 (Claude Code)", "Claude Code 2.1.331 is too old; " + needs },
        { "1.9.999", "Claude Code 1.9.999 is too old; " + needs },
        { "Claude Code", "Pellam could not read the version of Claude Code (\"Claude Code\"); " + needs },
    };
    for (auto& c : cases)
        EXPECT_EQ(too_old(Harness::Claude, c.line, no_admin), c.problem) << c.line;
}

TEST(VersionGate, CodexNeedsExactlyOneMinorVersionAndNoAdministratorSettings)
{
    std::optional<std::string> admin;
    // Captured by reference, so setting admin further down changes what the later calls are told.
    auto admin_problem = [&admin] { return admin; };
    const std::string install = "Install Codex 0.172 with npm install -g @openai/codex@0.172.";
    // The last number is free within 0.172, while both the older 0.171 and the newer 0.173 are
    // refused.
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli 0.172.0", admin_problem), std::nullopt);
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli 0.171.9", admin_problem),
        "This agent needs Codex 0.172. This device has Codex 0.171.9. " + install);
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli 0.173.0", admin_problem),
        "This agent needs Codex 0.172. This device has Codex 0.173.0. " + install);
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli", admin_problem),
        "Could not read the Codex version (\"codex-cli\"). This agent needs Codex 0.172.");
    // The version is judged first: 0.172.9 now gives the administrator problem, but 0.173.0 still
    // gives the version message.
    admin = "managed";
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli 0.172.9", admin_problem), "managed");
    EXPECT_EQ(too_old(Harness::Codex, "codex-cli 0.173.0", admin_problem),
        "This agent needs Codex 0.172. This device has Codex 0.173.0. " + install);
}
