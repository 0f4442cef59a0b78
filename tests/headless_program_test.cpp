// The real program, started headless, as a browser or curl meets it.
#include "tests/support/key_canary.h"
#include "tests/support/running_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using ampora::testing::canary;
using ampora::testing::http_request;
using ampora::testing::read_if_present;
using ampora::testing::RunningProgram;

// Runs the built program as a child process and checks what can be seen from outside: its printed
// address, its HTTP answers, its exit status and its entries under /proc. The tests use a
// RunningProgram for the process and its port, and send commands through it or, where the token
// has to be wrong or absent, through the free functions.
TEST(HeadlessProgram, PrintsTheAddressAndAnswersCommands)
{
    RunningProgram program;
    EXPECT_TRUE(std::regex_match(program.address_line(),
        std::regex(R"(Ampora is running at http://127\.0\.0\.1:\d+/#token=[A-Za-z0-9_-]{43})")));

    auto unknown = program.invoke("foo");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Command foo not found");

    // The text "not-a-uuid" has ten characters, which is the "found 10" in the expected message.
    auto bad_argument = program.invoke_text("stop_project_turn", R"({"turnId":"not-a-uuid"})");
    EXPECT_EQ(bad_argument.status, 400);
    EXPECT_EQ(bad_argument.body,
        "invalid args `turnId` for command `stop_project_turn`: invalid length: expected 36 "
        "characters with hyphens or 32 hexadecimal digits, found 10");

    // The same bad id gets a shorter message here, so the two commands must not be made to share
    // one error text.
    auto stop = program.invoke_text("stop_chat_turn", R"({"turnId":"not-a-uuid"})");
    EXPECT_EQ(stop.body, "Invalid turn ID");
    // No turn was started, yet a well-formed id is answered with true: stopping a turn that isn't
    // running is no error.
    EXPECT_EQ(
        program.invoke_text("stop_project_turn", R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})").body, "true");

    // The command foo doesn't exist, so a 400 here would mean that the request got past these
    // checks to the command lookup.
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
    // Has to stay alive through the test, since it holds the port that the second program is told
    // to use.
    RunningProgram first;
    std::string port = std::to_string(first.port());
    try {
        RunningProgram second({ { "AMPORA_PORT", port } });
        ADD_FAILURE() << "a second program started on a busy port";
    } catch (const std::runtime_error& refused) {
        // The leading newline requires the message to begin a line of its own in the program's
        // output.
        EXPECT_THAT(refused.what(),
            testing::HasSubstr("\nAmpora could not start: Port " + port + " on 127.0.0.1 is already in use."));
    }
}

TEST(HeadlessProgram, ItsEnvironmentBlockShowsNoKeyItStartedWithWhileTheKeysStillCount)
{
    struct Key {
        std::string variable;
        // Empty for a variable that is checked for leaks but has no row among the credentials.
        std::string provider;
    };
    const Key keys[] = { { "ANTHROPIC_API_KEY", "anthropic" }, { "OPENAI_API_KEY", "openai" },
        { "ZENTHAL_API_KEY", "zenthal" }, { "ENTSOE_API_KEY", "entsoe" }, { "AWS_SECRET_ACCESS_KEY", "" } };
    std::map<std::string, std::string> environment { { "DBUS_SESSION_BUS_ADDRESS",
        "unix:path=/nonexistent/ampora-test-bus" } };
    std::vector<std::string> canaries;
    for (auto& key : keys) {
        // A separate value for each variable lets a failure tell which one leaked.
        canaries.push_back(canary());
        environment.emplace(key.variable, canaries.back());
    }
    std::string plain = canary();
    environment.emplace("AMPORA_TEST_PLAIN", plain);
    RunningProgram program(environment);

    auto rows = program.invoke("read_data_credentials").body;
    for (auto& key : keys) {
        if (!key.provider.empty()) {
            EXPECT_THAT(rows,
                testing::HasSubstr(
                    R"({"provider":")" + key.provider + R"(","saved":false,"storage":null,"environment":true)"));
        }
    }

    std::filesystem::path folder = "/proc/" + std::to_string(program.pid());
    // On Linux this shows the memory the process was started with, where unsetting a variable
    // alone leaves its bytes in place.
    std::string block = read_if_present(folder / "environ");
    std::string command_line = read_if_present(folder / "cmdline");
    // The block was read at all: what is no secret stays as it was.
    EXPECT_THAT(block, testing::HasSubstr("AMPORA_TEST_PLAIN=" + plain));
    // An empty read would let the searches below succeed without having looked at anything.
    EXPECT_FALSE(command_line.empty());
    for (auto& value : canaries) {
        EXPECT_EQ(block.find(value), std::string::npos) << value;
        EXPECT_EQ(command_line.find(value), std::string::npos) << value;
    }
    EXPECT_EQ(program.stop(), 0);
}
