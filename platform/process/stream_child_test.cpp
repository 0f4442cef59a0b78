/*
 * Starts real programs with spawn_streaming, talks to them over their pipes and a handed-over
 * socket, and checks what they print and how they end. The first tests run the program directly,
 * where the pid is also the group. The keeper tests repeat the checks where the two differ, and
 * add that background processes end with the program. Output is read to its end before wait_exit
 * reaps the child, except where a signal ends it first.
 */
#include "platform/process/stream_child.h"

#include "platform/runtime/block_on.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

namespace {

// Our pipe ends are non-blocking, so a read with nothing there gives EAGAIN and the loop polls
// again. It returns at the end of the stream, which comes once every holder of the write end has
// closed it, or with the text so far on another error.
std::string read_all(ampora::fs::UniqueFd& fd)
{
    std::string text;
    char buffer[4096];
    while (true) {
        pollfd watched { fd.get(), POLLIN, 0 };
        ::poll(&watched, 1, 5000);
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EAGAIN)
            return text;
    }
}

}

TEST(StreamChild, PipesFolderGroupAndHandedDescriptor)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ampora::fs::UniqueFd ours(pair[0]);
    ampora::process::StreamLaunch launch;
    launch.program = "/bin/sh";
    launch.arguments = { "-c",
        "read line; echo \"got $line in $(pwd) group $(ps -o pgid= $$ | tr -d ' ')\"; "
        "echo oops >&2; cat <&7; ls /proc/self/fd | sort -n | tr '\\n' ' '" };
    launch.environment = { "PATH=/usr/bin:/bin" };
    launch.working_folder = "/tmp";
    // The launch owns this end and is moved into the call, so our copy is gone afterwards and only
    // the child holds it.
    launch.handed.push_back({ ampora::fs::UniqueFd(pair[1]), 7 });
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_TRUE(child.has_value()) << child.error().message;
    // The socket buffers these bytes until cat reads them. The shutdown that follows gives cat its
    // end of input; without it the script would never get past cat.
    ASSERT_EQ(::write(ours.get(), "secret\n", 7), 7);
    ::shutdown(ours.get(), SHUT_WR);
    ASSERT_EQ(::write(child->input.get(), "hello\n", 6), 6);
    child->input.reset();

    std::string output = read_all(child->output);
    // The group the shell reports must equal its pid, which shows that it leads a new group.
    EXPECT_NE(output.find("got hello in /tmp group " + std::to_string(child->pid)), std::string::npos) << output;
    EXPECT_NE(output.find("secret\n"), std::string::npos);
    // Standard streams, the handed descriptor and the listing's own; nothing of ours leaks.
    EXPECT_NE(output.find("0 1 2 3 7"), std::string::npos) << output;
    EXPECT_EQ(read_all(child->error), "oops\n");
    auto status = ampora::runtime::block_on(ampora::process::wait_exit(child->pid, std::move(child->pidfd)));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(StreamChild, GroupSignalReachesTheWholeGroup)
{
    ampora::process::StreamLaunch launch;
    launch.program = "/bin/sh";
    // A shell run by a script has no job control, so the background sleep stays in the shell's
    // group.
    launch.arguments = { "-c", "sleep 30 & wait" };
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_TRUE(child.has_value());
    ::usleep(100'000);
    // Without a keeper the pid is also the group id.
    ampora::process::signal_group(child->pid, SIGKILL);
    auto status = ampora::runtime::block_on(ampora::process::wait_exit(child->pid, std::move(child->pidfd)));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    // The grandchild shared the group, so its output pipe is closed now too.
    EXPECT_EQ(read_all(child->output), "");
}

// The missing file has to surface from the start itself, not as a child that exits early.
TEST(StreamChild, MissingProgramFailsWithTheSystemsWords)
{
    ampora::process::StreamLaunch launch;
    launch.program = "/nonexistent/agent";
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_FALSE(child.has_value());
    EXPECT_NE(child.error().message.find("No such file"), std::string::npos);
}

namespace {

// Signal 0 delivers nothing and only checks the pid. A process that has ended but is not yet
// reaped still counts as existing.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

}

// setsid puts the sleep outside the program's group, where a group signal would miss it. Its
// streams go to /dev/null, since holding the output pipe would keep read_all waiting.
TEST(StreamChild, UnderAKeeperNothingTheProgramStartedOutlivesIt)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ampora::fs::UniqueFd ours(pair[0]);
    ampora::process::StreamLaunch launch;
    launch.program = "/bin/sh";
    // A background child in a session of its own, as agent programs start their commands, and
    // the same checks of the streams, folder, group and handed descriptor as without a keeper.
    launch.arguments = { "-c",
        "setsid sleep 271 </dev/null >/dev/null 2>&1 & echo \"left $!\"; "
        "echo \"in $(pwd) group $(ps -o pgid= $$ | tr -d ' ')\"; cat <&7; "
        "ls /proc/self/fd | sort -n | tr '\\n' ' '; exit 7" };
    launch.environment = { "PATH=/usr/bin:/bin" };
    launch.working_folder = "/tmp";
    launch.handed.push_back({ ampora::fs::UniqueFd(pair[1]), 7 });
    launch.descendants = ampora::process::Descendants::EndWithProgram;
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_TRUE(child.has_value()) << child.error().message;
    // The pid is the keeper's and the group is the program's.
    EXPECT_NE(child->group, child->pid);
    ASSERT_EQ(::write(ours.get(), "secret\n", 7), 7);
    ::shutdown(ours.get(), SHUT_WR);
    child->input.reset();

    std::string output = read_all(child->output);
    EXPECT_NE(output.find("in /tmp group " + std::to_string(child->group)), std::string::npos) << output;
    EXPECT_NE(output.find("secret\n"), std::string::npos);
    EXPECT_NE(output.find("0 1 2 3 7"), std::string::npos) << output;
    auto left = output.find("left ");
    ASSERT_NE(left, std::string::npos) << output;
    // Skips the five characters of "left "; stoi stops at the line feed, so "left 4242" gives
    // 4242.
    pid_t sleeper = std::stoi(output.substr(left + 5));
    auto status = ampora::runtime::block_on(ampora::process::wait_exit(child->pid, std::move(child->pidfd)));
    ASSERT_TRUE(status.has_value());
    // The process waited for is the keeper, so it has to pass on the program's exit code of 7.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 7) << *status;
    // Checked straight after the keeper's exit with no grace time: the sleep must be gone by then.
    EXPECT_FALSE(process_exists(sleeper));
    // The expectation above does not stop the test, so a sleep that survived is ended here.
    if (process_exists(sleeper))
        ::kill(sleeper, SIGKILL);
}

// The signal goes to the program's group, yet the status comes from the keeper, which must report
// the same signal as its own end.
TEST(StreamChild, UnderAKeeperAProgramEndedBySignalReportsIt)
{
    ampora::process::StreamLaunch launch;
    launch.program = "/bin/sh";
    launch.arguments = { "-c", "echo ready; exec sleep 30" };
    launch.environment = { "PATH=/usr/bin:/bin" };
    launch.descendants = ampora::process::Descendants::EndWithProgram;
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_TRUE(child.has_value()) << child.error().message;
    // Room for "ready" and its line feed. Waiting for them makes sure the shell is running before
    // it is signalled.
    char ready[6];
    pollfd watched { child->output.get(), POLLIN, 0 };
    ASSERT_EQ(::poll(&watched, 1, 5000), 1);
    ASSERT_EQ(::read(child->output.get(), ready, sizeof ready), 6);
    ampora::process::signal_group(child->group, SIGTERM);
    auto status = ampora::runtime::block_on(ampora::process::wait_exit(child->pid, std::move(child->pidfd)));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

// The exec fails beneath the keeper, and its error number must still come back through
// spawn_streaming as ENOENT.
TEST(StreamChild, UnderAKeeperAProgramThatCannotStartFailsWithTheSystemsError)
{
    ampora::process::StreamLaunch launch;
    launch.program = "/nonexistent/program";
    launch.descendants = ampora::process::Descendants::EndWithProgram;
    auto child = ampora::process::spawn_streaming(std::move(launch));
    ASSERT_FALSE(child.has_value());
    EXPECT_EQ(child.error().os_code, ENOENT);
}
