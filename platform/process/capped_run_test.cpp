// Tests of the capped-output child run.
#include "platform/process/capped_run.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace ampora::process {
namespace {

// Runs small shell scripts through run_capped and checks how each run ended, what output was kept
// and which processes are left. The helper below builds the request: a fixed PATH plus one marker
// variable, and an output cap that the tests combine with input, a time limit or a working folder.
// Tests that look for leftover processes have the script write a process id to a file in a
// temporary folder, since the result carries none.
CappedRun capped_shell(std::string script, size_t limit)
{
    CappedRun run;
    run.launch.program = "/bin/sh";
    run.launch.arguments = { "-c", std::move(script) };
    run.launch.environment = { "PATH=/usr/bin:/bin", "ONLY=this" };
    run.output_limit = limit;
    return run;
}

TEST(CappedRun, OutputUpToTheCapIsKept)
{
    auto ran = run_capped(capped_shell("head -c 1000 /dev/zero; exit 4", 1000));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->end, CappedOutput::End::Finished);
    EXPECT_EQ(ran->output.size(), 1000u);
    EXPECT_EQ(describe_status(ran->status), "exit status 4");
}

// The id is written before the flood, so the file exists by the time the cap is hit. The closing
// sleep would hold the shell for 30 seconds, so a quick end comes from the kill.
TEST(CappedRun, OneByteOverTheCapKillsAndReapsTheChild)
{
    quillon_lib::library::testing::TempFolder folder;
    auto pid_file = folder.path() / "pid";
    auto ran
        = run_capped(capped_shell("echo $$ > '" + pid_file.string() + "'; head -c 1001 /dev/zero; sleep 30", 1000));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->end, CappedOutput::End::OverLimit);
    EXPECT_TRUE(ran->output.empty());
    pid_t pid = std::stoi(quillon_lib::library::testing::read_file(pid_file));
    // A zombie would still take signal 0; a reaped child is gone.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(CappedRun, InputAndEnvironmentAreTheCallersOnly)
{
    CappedRun echo = capped_shell("cat; env", 1 << 20);
    // 200001 bytes are more than a pipe holds by default (64 KiB), and cat echoes while it reads:
    // writing all input before reading any output would leave both sides stuck.
    std::string input = std::string(200000, 'x') + "\n";
    echo.input = input;
    auto ran = run_capped(std::move(echo));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->output.substr(0, 200001), input);
    std::string environment = ran->output.substr(200001);
    EXPECT_NE(environment.find("ONLY=this\n"), std::string::npos);
    EXPECT_EQ(environment.find("HOME="), std::string::npos);

    // With no input set, wc must meet end of file at once and count 0 instead of waiting.
    auto no_input = run_capped(capped_shell("wc -c", 100));
    ASSERT_TRUE(no_input);
    EXPECT_EQ(no_input->output, "0\n");
}

TEST(CappedRun, ASecretIsWrittenLikeAnyInput)
{
    CappedRun echo = capped_shell("cat", 100);
    echo.secret_input = keychain::Secret("key-4711");
    auto ran = run_capped(std::move(echo));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->output, "key-4711");
}

TEST(CappedRun, AChildThatStopsReadingDoesNotEndTheProgram)
{
    CappedRun early = capped_shell("exec 0<&-; echo done", 100);
    // 1 MiB cannot fit in the pipe, so the write is still under way when the child closes its
    // input. Unhandled, the resulting SIGPIPE would end the test program itself.
    early.input = std::string(1 << 20, 'x');
    auto ran = run_capped(std::move(early));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->end, CappedOutput::End::InputNotWritten);
    EXPECT_EQ(ran->output, "done\n");
}

TEST(CappedRun, TheTimeLimitKillsTheWholeGroup)
{
    quillon_lib::library::testing::TempFolder folder;
    auto pid_file = folder.path() / "pid";
    // The grandchild keeps the output open; the one that closes it still runs past the limit.
    for (std::string script : { "sleep 30 & echo $! > '" + pid_file.string() + "'; wait",
             "sleep 30 >/dev/null & echo $! > '" + pid_file.string() + "'; exec >&-; wait" }) {
        CappedRun slow = capped_shell(script, 100);
        slow.time_limit = std::chrono::milliseconds(200);
        auto ran = run_capped(std::move(slow));
        ASSERT_TRUE(ran) << ran.error().message;
        EXPECT_EQ(ran->end, CappedOutput::End::TimedOut);
        pid_t pid = std::stoi(quillon_lib::library::testing::read_file(pid_file));
        // The orphaned grandchild is left to whoever adopts it: killed, it is gone or a zombie. A
        // signal sent is not yet a process ended, so it gets a moment to die.
        auto dead = [pid](std::string& fields) {
            // For "123 (sleep) Z 1" the last ')' is at index 10, so the state letter is at 12.
            // Searching from the end copes with a name that holds brackets itself. A file that is
            // gone leaves the line empty, which counts as dead.
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            fields.clear();
            std::getline(stat, fields);
            size_t close = fields.rfind(')');
            return fields.empty() || (close != std::string::npos && fields.substr(close + 2, 1) == "Z");
        };
        std::string fields;
        // At most 200 pauses of 10 ms, about two seconds; the last line read is kept for the
        // failure message.
        for (int tries = 0; tries < 200 && !dead(fields); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(dead(fields)) << fields;
    }
}

TEST(CappedRun, ARunWithinItsLimitAndFolderFinishes)
{
    quillon_lib::library::testing::TempFolder folder;
    CappedRun quick = capped_shell("pwd", 100);
    quick.launch.working_folder = folder.path();
    quick.time_limit = std::chrono::milliseconds(5000);
    auto ran = run_capped(std::move(quick));
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->end, CappedOutput::End::Finished);
    EXPECT_EQ(ran->output, folder.path().string() + "\n");
}

TEST(CappedRun, AMissingProgramFailsToStart)
{
    CappedRun missing = capped_shell("", 10);
    // The shell is replaced before the run, so neither script nor cap plays a part.
    missing.launch.program = "/nonexistent/program";
    EXPECT_FALSE(run_capped(std::move(missing)));
}

}
}
