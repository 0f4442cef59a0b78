// posix_spawn children driven by the async runtime.
#include "platform/process/child.h"

#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ampora::process {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

// Closes a descriptor it owns unless handed on.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() { close(); }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

Result<std::array<Fd, 2>> make_pipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail_errno();
    return std::array<Fd, 2> { Fd(ends[0]), Fd(ends[1]) };
}

// Reads a pipe to its end, keeping at most `limit` bytes.
asio::awaitable<std::string> drain(asio::posix::stream_descriptor pipe, size_t limit)
{
    std::string kept;
    std::array<char, 16384> buffer;
    while (true) {
        boost::system::error_code error;
        size_t got = co_await pipe.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
        if (got > 0 && kept.size() < limit)
            kept.append(buffer.data(), std::min(got, limit - kept.size()));
        if (error)
            break;
    }
    co_return kept;
}

Exit decode(int status)
{
    Exit exit;
    if (WIFEXITED(status))
        exit.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exit.signal = WTERMSIG(status);
    return exit;
}

// Waits for the child without a thread where the kernel offers a pidfd, else on the blocking pool.
asio::awaitable<Exit> wait_for(pid_t pid)
{
    auto reap = [pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0)
        co_return decode(co_await runtime::run_blocking(reap));
    asio::posix::stream_descriptor watch(co_await asio::this_coro::executor, pidfd.release());
    boost::system::error_code ignored;
    co_await watch.async_wait(asio::posix::stream_descriptor::wait_read, asio::redirect_error(asio::use_awaitable, ignored));
    // The pidfd turned readable: the child has ended and reaping it does not block.
    co_return decode(reap());
}

}

Environment Environment::filtered(std::initializer_list<std::string_view> keep)
{
    Environment environment;
    for (auto name : keep) {
        std::string key(name);
        if (const char* value = std::getenv(key.c_str()))
            environment.set(name, value);
    }
    return environment;
}

void Environment::set(std::string_view name, std::string_view value)
{
    std::string prefix = std::string(name) + "=";
    for (auto& entry : m_entries) {
        if (entry.starts_with(prefix)) {
            entry = prefix + std::string(value);
            return;
        }
    }
    m_entries.push_back(prefix + std::string(value));
}

namespace {

struct Running {
    pid_t pid = 0;
    Fd out;
    Fd err;
};

Result<Running> start(Options& options)
{
    auto out = TRY(make_pipe());
    auto err = TRY(make_pipe());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1].get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err[1].get(), 2);

    // Its own process group, so a stop reaches everything it starts; default signal handling
    // and an empty mask, whatever this process has set up for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = options.program.string();
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& argument : options.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = options.environment.entries();
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    Running running;
    bool search = program.find('/') == std::string::npos;
    int started = search ? ::posix_spawnp(&running.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                         : ::posix_spawn(&running.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return fail_errno(started);
    running.out = std::move(out[0]);
    running.err = std::move(err[0]);
    return running;
}

}

asio::awaitable<Result<Outcome>> run(Options options)
{
    auto running = start(options);
    if (!running)
        co_return std::unexpected(running.error());
    auto executor = co_await asio::this_coro::executor;
    asio::posix::stream_descriptor out_pipe(executor, running->out.release());
    asio::posix::stream_descriptor err_pipe(executor, running->err.release());
    // Both pipes are read at once, so a child filling one of them never blocks.
    auto both = drain(std::move(out_pipe), options.output_limit) && drain(std::move(err_pipe), options.output_limit);
    auto [out_text, err_text] = co_await std::move(both);
    Exit exit = co_await wait_for(running->pid);
    co_return Outcome { exit, std::move(out_text), std::move(err_text) };
}

}
