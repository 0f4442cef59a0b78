/*
 * Runs real /bin/sh children through finish_piped and PipedFinish and checks the end, wait status
 * and texts they give. Each test starts its child with start_shell and blocks on the runtime until
 * the result is in. Covered are a plain run, unread input, a stream over its cap and a finish
 * awaited twice.
 */
#include "platform/process/piped_run.h"

#include "platform/runtime/block_on.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace ampora::process {
namespace {

StreamChild start_shell(const std::string& script)
{
    StreamLaunch launch;
    launch.program = "/bin/sh";
    launch.arguments = { "-c", script };
    launch.environment = { "PATH=/usr/bin:/bin" };
    auto child = spawn_streaming(std::move(launch));
    EXPECT_TRUE(child);
    return std::move(*child);
}

TEST(PipedRun, FeedsTheInputAndCollectsBothStreams)
{
    // tr stops only at the end of its input, so this run ends only if the pipe is closed after
    // "hello".
    auto output = runtime::block_on(finish_piped(start_shell("tr a-z A-Z; echo warned >&2; exit 4"), "hello"));
    EXPECT_EQ(output.end, PipedOutput::End::Finished);
    EXPECT_EQ(output.output, "HELLO");
    EXPECT_EQ(output.error_output, "warned\n");
    EXPECT_FALSE(output.input_error);
    EXPECT_TRUE(WIFEXITED(output.status) && WEXITSTATUS(output.status) == 4);
}

TEST(PipedRun, AnInputLeftUnreadIsNoFailureAndTheExitCounts)
{
    // 1 MiB is more than a pipe holds by default, so the write is still unfinished when the shell
    // exits without reading.
    auto output = runtime::block_on(finish_piped(start_shell("exit 3"), std::string(1 << 20, 'x')));
    EXPECT_EQ(output.end, PipedOutput::End::Finished);
    EXPECT_FALSE(output.input_error);
    EXPECT_TRUE(WIFEXITED(output.status) && WEXITSTATUS(output.status) == 3);
}

TEST(PipedRun, EitherStreamPastItsCapKillsTheGroup)
{
    // 9000 bytes pass the cap of 4096, and the sleep keeps the child alive unless it is killed.
    for (std::string script : { "head -c 9000 /dev/zero; sleep 300", "head -c 9000 /dev/zero >&2; sleep 300" }) {
        auto output = runtime::block_on(finish_piped(start_shell(script), "", 4096));
        EXPECT_EQ(output.end, PipedOutput::End::OverLimit) << script;
        EXPECT_TRUE(output.output.empty());
        EXPECT_TRUE(WIFSIGNALED(output.status) && WTERMSIG(output.status) == SIGKILL) << script;
    }
}

TEST(PipedRun, AFinishCanBeAwaitedAgainAfterItsGroupIsKilled)
{
    auto piped = PipedFinish::start(start_shell("sleep 300 & wait"), "");
    signal_group(piped->group(), SIGKILL);
    runtime::block_on(piped->finished());
    runtime::block_on(piped->finished());
    auto output = piped->take();
    EXPECT_TRUE(WIFSIGNALED(output.status));
}

}
}
