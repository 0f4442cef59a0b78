// posix_spawn with three pipes, a new process group and handed-over descriptors.
#include "platform/process/stream_child.h"

#include "platform/process/descendant_keeper.h"
#include "platform/process/process_descriptor.h"
#include "platform/process/spawn_closing.h"

#include "platform/runtime/runtime.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ampora::process {

namespace {

// Adds to the flags already set. The mode belongs to one end of a pipe, so the child's end stays
// blocking.
void make_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Ties both spawn objects to a scope, so that each early return after their set-up still destroys
// them.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnActions()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}

// Each pipe end gets an owner as soon as it exists, so a failure at any step closes those made
// before it. The child's ends close here on return: a write end kept open on our side would keep
// the output from ever reaching its end.
Result<StreamChild> spawn_streaming(StreamLaunch launch)
{
    int input_pipe[2], output_pipe[2], error_pipe[2];
    if (::pipe2(input_pipe, O_CLOEXEC) != 0)
        return fail_os();
    fs::UniqueFd input_read(input_pipe[0]), input_write(input_pipe[1]);
    if (::pipe2(output_pipe, O_CLOEXEC) != 0)
        return fail_os();
    fs::UniqueFd output_read(output_pipe[0]), output_write(output_pipe[1]);
    if (::pipe2(error_pipe, O_CLOEXEC) != 0)
        return fail_os();
    fs::UniqueFd error_read(error_pipe[0]), error_write(error_pipe[1]);

    // A descriptor that already sits on its number would keep its close-on-exec flag through
    // dup2, so it moves out of the way first.
    for (auto& handed : launch.handed) {
        // Numbers 0 to 2 move as well, because the child's standard streams are put there first
        // and would replace them.
        if (handed.descriptor.get() == handed.number || handed.descriptor.get() <= 2) {
            // The old descriptor is still open here, so the copy gets another number: 7 handed
            // over as 7 moves to the lowest free one from 3 up.
            int moved = ::fcntl(handed.descriptor.get(), F_DUPFD_CLOEXEC, 3);
            if (moved < 0)
                return fail_os();
            handed.descriptor.reset(moved);
        }
    }

    SpawnActions spawn;
    // The child carries these actions out in the order they are added. A dup2 onto another number
    // leaves the copy without close-on-exec, which is how it outlasts the exec.
    posix_spawn_file_actions_adddup2(&spawn.actions, input_read.get(), 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, output_write.get(), 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, error_write.get(), 2);
    for (auto& handed : launch.handed)
        posix_spawn_file_actions_adddup2(&spawn.actions, handed.descriptor.get(), handed.number);
    std::vector<int> handed_numbers;
    for (const auto& handed : launch.handed)
        handed_numbers.push_back(handed.number);
    // Must follow every dup2, since it closes their sources too. With only 7 handed over, 3 to 6
    // are closed and then everything from 8 up.
    close_unhanded(spawn.actions, handed_numbers);
    if (!launch.working_folder.empty())
        posix_spawn_file_actions_addchdir_np(&spawn.actions, launch.working_folder.c_str());

    // Ignored signals and the signal mask pass through exec, so the child would otherwise inherit
    // ours, such as an ignored SIGPIPE.
    sigset_t defaults, empty;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    for (int signal : { SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
    posix_spawnattr_setsigmask(&spawn.attributes, &empty);
    // Group 0 means a new group numbered after the child's own pid, so the pid can serve as the
    // group below.
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    // The attributes set above take effect only with their flags.
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // argv points into these strings, so the vector must be complete before the first pointer is
    // taken.
    std::vector<std::string> argv_text;
    argv_text.push_back(launch.program.string());
    argv_text.insert(argv_text.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // With no entries the child gets an empty environment, not a copy of ours.
    std::vector<char*> envp;
    for (auto& entry : launch.environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    StreamChild child;
    if (launch.descendants == Descendants::EndWithProgram) {
        KeptStart start { launch.program.c_str(), argv.data(), envp.data(), launch.working_folder.c_str(),
            input_read.get(), output_write.get(), error_write.get(), {} };
        for (const auto& handed : launch.handed)
            start.handed.emplace_back(handed.descriptor.get(), handed.number);
        std::ranges::sort(start.handed, {}, [](const auto& pair) { return pair.second; });
        auto kept = TRY(start_kept(start));
        // The process to wait for is the keeper, while signals go to the program's group, so the
        // two numbers differ here.
        child.pid = kept.keeper;
        child.group = kept.program;
    } else {
        pid_t pid = -1;
        int started
            = ::posix_spawn(&pid, launch.program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), envp.data());
        // posix_spawn returns its error number instead of leaving it in errno, so it is passed on
        // explicitly.
        if (started != 0)
            return fail_os(started);
        child.pid = pid;
        child.group = pid;
    }
    // A failure here is not fatal: the descriptor stays empty and wait_exit falls back to its
    // timer.
    child.pidfd.reset(open_process_descriptor(child.pid));
    make_non_blocking(input_write.get());
    make_non_blocking(output_read.get());
    make_non_blocking(error_read.get());
    child.input = std::move(input_write);
    child.output = std::move(output_read);
    child.error = std::move(error_read);
    return child;
}

// Sleeps until the process descriptor turns readable, then collects the status with waitpid. That
// reaps the child, so a second call for the same pid finds nothing to wait for.
boost::asio::awaitable<std::optional<int>> wait_exit(pid_t pid, fs::UniqueFd pidfd)
{
    if (pidfd) {
        // The watcher takes the descriptor over and closes it when it goes out of scope.
        boost::asio::posix::stream_descriptor watched(runtime::context(), pidfd.release());
        boost::system::error_code ignored;
        // An error is dropped on purpose: the loop below asks waitpid either way, so a failed wait
        // costs only some polling.
        co_await watched.async_wait(boost::asio::posix::stream_descriptor::wait_read,
            boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    }
    boost::asio::steady_timer timer(runtime::context());
    while (true) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, so the runtime's thread is never held here.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            co_return status;
        if (done < 0 && errno != EINTR)
            co_return std::nullopt;
        // Without a process descriptor (or on a spurious wake), look again shortly.
        timer.expires_after(std::chrono::milliseconds(10));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

void signal_group(pid_t group, int signal)
{
    // killpg takes 0 as the caller's own group, and 1 can end up as kill(-1), which reaches every
    // process we may signal. The -1 of a child that was never started is stopped here too.
    if (group > 1)
        ::killpg(group, signal);
}

}
