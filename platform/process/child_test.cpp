// Tests of posix_spawn children.
#include "platform/process/child.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>

namespace ampora::process {
namespace {

// Starts real shell children with spawn and checks what reaches them and what comes back. The
// helper below collects both outputs and gives an empty environment; tests then add variables,
// descriptors or limits to the launch. Most scripts probe their own state, through /proc or shell
// built-ins, and print one word for the test to compare. The output is compared after wait_for has
// answered a status, because that is when the last bytes have been drained.
Launch shell(std::string script)
{
    Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = { "-c", std::move(script) };
    launch.standard_output = Output::Collect;
    launch.standard_error = Output::Collect;
    return launch;
}

TEST(Child, CollectsOutputAndExitStatus)
{
    auto child = spawn(shell("echo out; echo err >&2; exit 3"));
    ASSERT_TRUE(child.has_value());
    auto status = child->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe_status(*status), "exit status 3");
    EXPECT_EQ(child->output(), "out\n");
    EXPECT_EQ(child->error_output(), "err\n");
}

TEST(Child, GetsOnlyTheEnvironmentItIsGivenAndItsOwnGroup)
{
    ::setenv("AMPORA_TEST_SECRET", "do-not-pass", 1);
    // Field 5 of the stat line is the process group; it equals the shell's own id only if the
    // shell leads its own group. The variable set above must show up as "none".
    Launch launch = shell("echo \"${AMPORA_TEST_SECRET:-none} $ONLY\"; "
                          "test \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\" && echo group");
    launch.environment = { "ONLY=given" };
    auto child = spawn(launch);
    ::unsetenv("AMPORA_TEST_SECRET");
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
    EXPECT_EQ(child->output(), "none given\ngroup\n");
}

TEST(Child, AnAddressSpaceLimitReachesTheChild)
{
    // The limit lands just after the program starts; the short pause keeps the reading after it.
    Launch launch = shell("sleep 0.2; ulimit -v");
    // 512 << 20 is 536870912 bytes; ulimit -v counts in KiB, hence 524288.
    launch.address_space_limit = uint64_t { 512 } << 20;
    auto child = spawn(launch);
    ASSERT_TRUE(child.has_value()) << child.error().message;
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
    EXPECT_EQ(child->output(), "524288\n");
}

TEST(Child, WaitingEndsAtTheTimeLimit)
{
    auto child = spawn(shell("sleep 5"));
    ASSERT_TRUE(child.has_value());
    // Running out of time leaves the child unreaped, so the signal still goes out and the second
    // wait can collect the status.
    EXPECT_FALSE(child->wait_for(std::chrono::milliseconds(50)).has_value());
    child->signal_group(SIGKILL);
    auto status = child->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe_status(*status), "signal 9");
}

TEST(Child, AProgramThatCannotStartIsAnError)
{
    // No output is collected here: the error has to come from spawn itself, not from a child that
    // started and failed.
    Launch launch;
    launch.program = "/nonexistent/program";
    auto child = spawn(launch);
    ASSERT_FALSE(child.has_value());
    EXPECT_EQ(child.error().message, std::string(std::strerror(ENOENT)) + " (os error 2)");
}

TEST(Child, PassesADescriptorUnderItsNumberToThatChildOnly)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // The line stays buffered in this end after the other is closed. The probing children below
    // only test for the descriptor, so the line is still there for the last reader.
    fs::UniqueFd ours(pair[0]);
    ASSERT_EQ(::write(pair[1], "line\n", 5), 5);
    ::close(pair[1]);
    // Under a fixed number, and under the number it already has.
    for (int number : { 3, ours.get() }) {
        SCOPED_TRACE(number);
        std::string n = std::to_string(number);
        Launch reader = shell("test -e /proc/self/fd/" + n + " && echo passed");
        reader.inherited = { { ours.get(), number } };
        // Runs beside the reader and looks for our original number, which must be closed there
        // although it was handed to the other child.
        Launch alongside = shell("test -e /proc/self/fd/" + std::to_string(ours.get()) + " || echo closed");
        auto child = spawn(reader);
        auto other = spawn(alongside);
        ASSERT_TRUE(child && other);
        ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
        ASSERT_TRUE(other->wait_for(std::chrono::seconds(5)).has_value());
        EXPECT_EQ(child->output(), "passed\n");
        EXPECT_EQ(other->output(), "closed\n");
    }
    // Beyond existing, the descriptor must work: the child reads the line written at the start.
    Launch reader = shell("head -n 1 <&3");
    reader.inherited = { { ours.get(), 3 } };
    auto child = spawn(reader);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
    EXPECT_EQ(child->output(), "line\n");
}

TEST(Child, KeepsDescriptorsWithoutCloseOnExecOutOfTheChild)
{
    int pair[2];
    // Made without close-on-exec on purpose: an exec alone would leave both ends open in the
    // child, so spawn has to close them.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    fs::UniqueFd first(pair[0]), second(pair[1]);
    // Handed under a number above the stray descriptor, and not at all.
    for (int handed : { 0, 200 }) {
        SCOPED_TRACE(handed);
        Launch launch
            = shell("test -e /proc/self/fd/" + std::to_string(first.get()) + " && echo leaked || echo closed");
        if (handed != 0)
            launch.inherited = { { second.get(), handed } };
        auto child = spawn(launch);
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
        EXPECT_EQ(child->output(), "closed\n");
    }
}

TEST(Child, FindProgramSearchesOnlyAbsoluteFolders)
{
    EXPECT_EQ(find_program("sh", "relative:/nonexistent:/bin"), std::filesystem::path("/bin/sh"));
    // The trailing colon adds an empty entry, which a shell would read as the current folder.
    EXPECT_FALSE(find_program("sh", "bin:").has_value());
}

}
}
