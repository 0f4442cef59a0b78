// The companion's command line and its futures answer, run in-process.
#include "companion/run.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <vector>

namespace ampora::companion {
namespace {

struct Captured {
    std::string output;
    std::string error;
    Process process()
    {
        return Process {
            .input_fd = -1,
            .write_output = [this](std::string_view text) { output += text; },
            .write_error = [this](std::string_view text) { error += text; },
            .environment = [](std::string_view) { return std::optional<std::string>(); },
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

}
}
