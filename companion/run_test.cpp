// The companion's command line and its futures answer, run in-process.
#include "companion/run.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ampora::companion {
namespace {

struct Captured {
    std::string output;
    std::string error;
    std::map<std::string, std::string, std::less<>> environment;
    Process process()
    {
        return Process {
            .input_fd = -1,
            .write_output = [this](std::string_view text) { output += text; },
            .write_error = [this](std::string_view text) { error += text; },
            .environment =
                [this](std::string_view name) {
                    auto found = environment.find(name);
                    return found == environment.end() ? std::optional<std::string>() : std::optional(found->second);
                },
            .now = [] { return std::chrono::system_clock::time_point(); },
        };
    }
};

TEST(CompanionRun, BadArgumentsGiveOneLineAndStatusTwo)
{
    const std::vector<std::vector<std::string_view>> cases {
        {},
        { "2026-02-30", "all" },
        { "2026-02-03", "gas" },
        { "2026-02-03" },
        { "market-board", "extra" },
        { "eex", "tomorrow" },
        { "eex", "2026-02-03", "more" },
    };
    for (const auto& arguments : cases) {
        Captured captured;
        EXPECT_EQ(run(arguments, captured.process()), 2);
        EXPECT_EQ(captured.output, "");
        ASSERT_FALSE(captured.error.empty());
        EXPECT_EQ(captured.error.find('\n'), captured.error.size() - 1) << captured.error;
    }
}

TEST(CompanionRun, EexAnswersThatNoSourceIsInstalled)
{
    for (const std::vector<std::string_view>& arguments :
        { std::vector<std::string_view> { "eex" }, std::vector<std::string_view> { "eex", "2024-05-02" } }) {
        Captured captured;
        EXPECT_EQ(run(arguments, captured.process()), 0);
        auto answer = json::read(captured.output);
        ASSERT_TRUE(answer);
        EXPECT_TRUE((*answer)["day"].is_null());
        EXPECT_EQ((*answer)["trades"], json::Value::array());
        EXPECT_EQ((*answer)["partial"], false);
        EXPECT_EQ((*answer)["error"], true);
        EXPECT_EQ((*answer)["detail"],
            "This installation has no source of delayed EEX futures trades. Turn off EEX · Gas and power futures "
            "under Data sources in Settings to skip this request.");
    }
}

// The refused address is echoed in the answer: a key in it is hidden, a text too short to be a key is not,
// so a one-character key leaves the sentence whole.
TEST(CompanionRun, TheAnswerHidesTheKeyButNotTextsTooShortToBeOne)
{
    const std::string key = "0b9e5c4a-7f3d-4d2e-9a61-2c8f0e7b1d35";
    struct Case {
        std::string key;
        std::string base;
        std::string warning;
    };
    const Case cases[] = {
        { key, "ftp://example.org/?k=" + key,
            "The ENTSO-E address must be https (or http to this machine): ftp://example.org/?k=[hidden]" },
        { "e", "ftp://example.org/e",
            "The ENTSO-E address must be https (or http to this machine): ftp://example.org/e" },
        { "1", "ftp://10.1.1.1/1", "The ENTSO-E address must be https (or http to this machine): ftp://10.1.1.1/1" },
    };
    for (const Case& one : cases) {
        Captured captured;
        captured.environment = { { "ENTSOE_API_KEY", one.key }, { "AMPORA_ENTSOE_API_BASE", one.base } };
        const std::vector<std::string_view> arguments { "2026-01-05", "all" };
        EXPECT_EQ(run(arguments, captured.process()), 0);
        auto answer = json::read(captured.output);
        ASSERT_TRUE(answer) << captured.output;
        EXPECT_EQ((*answer)["warning"], one.warning) << one.key;
    }
}

}
}
