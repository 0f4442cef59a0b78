/*
 * Drives the coroutine waits to their end with block_on and checks them against real shell
 * children. The cases cover a normal end, output larger than a pipe, a failed start and both ways
 * of meeting a limit: a plain wait leaves the child running, while run_limited kills its group.
 */
#include "platform/process/child_wait.h"

#include "platform/runtime/block_on.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <thread>

using namespace ampora::process;
using ampora::runtime::block_on;

TEST(ChildWait, AnswersStatusAndBothOutputsOfAChildThatTakesItsTime)
{
    Launch launch { "/bin/sh", { "-c", "sleep 0.2; echo out; echo err >&2; exit 4" }, {}, Output::Collect,
        Output::Collect };
    auto finished = block_on(run_async(launch));
    ASSERT_TRUE(finished) << finished.error().message;
    EXPECT_FALSE(finished->success());
    EXPECT_EQ(WEXITSTATUS(finished->status), 4);
    EXPECT_EQ(finished->output, "out\n");
    EXPECT_EQ(finished->error_output, "err\n");
}

// A pipe holds 64 KiB by default, so head can finish its 1000000 bytes only if the wait keeps
// draining. Success is the whole check, as the text kept is capped.
TEST(ChildWait, AChildWritingMoreThanAPipeHoldsIsNotStuck)
{
    Launch launch { "/bin/sh", { "-c", "head -c 1000000 /dev/zero" }, {}, Output::Collect, Output::Discard };
    auto finished = block_on(run_async(launch));
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->success());
}

TEST(ChildWait, AProgramThatCannotStartFailsWithTheSystemsWords)
{
    auto finished = block_on(run_async({ "/nonexistent/picker", {}, {} }));
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message, "No such file or directory (os error 2)");
}

TEST(ChildWait, WaitingWithALimitAnswersNothingForAChildStillRunning)
{
    auto child = spawn({ "/bin/sh", { "-c", "sleep 5" }, {} });
    ASSERT_TRUE(child);
    EXPECT_FALSE(block_on(wait_async(*child, std::chrono::milliseconds(50))).has_value());
    // The timed-out wait did not end the child, so the test does; the second wait then reaps it.
    child->signal_group(SIGKILL);
    auto status = block_on(wait_async(*child, std::chrono::seconds(5)));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
}

TEST(ChildWait, ALimitedRunKillsTheWholeGroupWhenItIsLate)
{
    // The shell prints the id of its background sleep at once, well before the limit, so the id is
    // in the output although the run is late.
    Launch launch { "/bin/sh", { "-c", "sleep 30 & echo $!; wait" }, {}, Output::Collect };
    auto late = block_on(run_limited(launch, std::chrono::milliseconds(200)));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->status.has_value());
    pid_t grandchild = std::stoi(late->output);
    // Dead means gone or a zombie: whoever reaps orphans here may take its time.
    auto running = [grandchild] {
        // Reads the first three fields, such as "123 (sleep) S"; this works because the name has
        // no space. If the process is gone, the read fails and counts as not running.
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z";
    };
    // Up to 500 pauses of 10 ms, about five seconds, ending early once the process is dead.
    for (int waited = 0; waited < 5000 && running(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running());

    // The other way out: a child that ends in time gives a status and its full output.
    auto quick
        = block_on(run_limited({ "/bin/sh", { "-c", "echo done" }, {}, Output::Collect }, std::chrono::seconds(5)));
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->status.has_value());
    EXPECT_EQ(quick->output, "done\n");
}
