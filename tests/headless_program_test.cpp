// The real program, started headless, as a browser or curl meets it.
#include "tests/support/running_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using ampora::testing::http_request;
using ampora::testing::RunningProgram;

TEST(HeadlessProgram, PrintsTheAddressAndAnswersCommands)
{
    RunningProgram program;
    EXPECT_TRUE(std::regex_match(program.address_line(),
        std::regex(R"(Ampora is running at http://127\.0\.0\.1:\d+/#token=[A-Za-z0-9_-]{43})")));

    auto unknown = program.invoke("foo");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Command foo not found");

    auto bad_argument = program.invoke_text("stop_project_turn", R"({"turnId":"not-a-uuid"})");
    EXPECT_EQ(bad_argument.status, 400);
    EXPECT_EQ(bad_argument.body,
        "invalid args `turnId` for command `stop_project_turn`: invalid length: expected 36 "
        "characters with hyphens or 32 hexadecimal digits, found 10");

    auto stop = program.invoke_text("stop_chat_turn", R"({"turnId":"not-a-uuid"})");
    EXPECT_EQ(stop.body, "Invalid turn ID");
    EXPECT_EQ(
        program.invoke_text("stop_project_turn", R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})").body, "true");

    EXPECT_EQ(ampora::testing::invoke(program.port(), "wrong", "foo", "{}").status, 401);
    EXPECT_EQ(program.invoke_text("foo", "{}", { { "Host", "evil.example" } }).status, 403);
    EXPECT_EQ(program.invoke_text("foo", "{}", { { "Origin", "http://evil.example" } }).status, 403);
    EXPECT_EQ(http_request(program.port(), "GET", "/").status, 200);

    EXPECT_TRUE(std::filesystem::is_directory(program.app_data()));
    int status = program.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(HeadlessProgram, ABusyPortStopsTheProgramWithAClearError)
{
    RunningProgram first;
    std::string port = std::to_string(first.port());
    try {
        RunningProgram second({ { "AMPORA_PORT", port } });
        ADD_FAILURE() << "a second program started on a busy port";
    } catch (const std::runtime_error& refused) {
        EXPECT_THAT(refused.what(),
            testing::HasSubstr("\nAmpora could not start: Port " + port + " on 127.0.0.1 is already in use."));
    }
}
