// posix_spawn children, reaped on every path: a child still running when its handle is dropped is
// left to finish and reaped by a background waiter.
#include "platform/process/child.h"

#include "platform/process/process_descriptor.h"
#include "platform/process/spawn_closing.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts programs with posix_spawn and follows them until they are reaped. spawn builds the pipes,
// file actions and attributes, then hands the process id and our pipe ends to a Child, which owns
// them from there on. Waiting and draining share the two text buffers and the exited flag; once
// that flag is set, the process id is no longer waited for or signalled. The helpers at the end
// find a program, pick environment lines and word a wait status.
extern char** environ;

namespace ampora::process {

namespace {

// Bytes past this are still read but dropped, so a talkative child is not held up by a full pipe.
// With 65000 bytes kept and 4096 read, room is 536 and the other 3560 are lost.
constexpr size_t collected_limit = 64 * 1024;

// Reads what is available without blocking; false once the writer closed its end.
bool read_available(fs::UniqueFd& fd, std::string& into)
{
    char buffer[4096];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got > 0) {
            size_t room = collected_limit > into.size() ? collected_limit - into.size() : 0;
            into.append(buffer, std::min(room, static_cast<size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of file and real read errors both end here. Closing the descriptor takes it out of
        // later polls, which would otherwise return at once for a hung-up pipe.
        fd.reset();
        return false;
    }
}

}

Child::Child(pid_t pid, fs::UniqueFd output, fs::UniqueFd error, fs::UniqueFd input)
    : m_pid(pid)
    , m_output(std::move(output))
    , m_error(std::move(error))
    , m_input(std::move(input))
{
}

// The source's process id becomes -1, so its destructor does nothing and the process has a single
// owner to reap it.
Child::Child(Child&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_output(std::move(other.m_output))
    , m_error(std::move(other.m_error))
    , m_input(std::move(other.m_input))
    , m_output_text(std::move(other.m_output_text))
    , m_error_text(std::move(other.m_error_text))
    , m_exited(other.m_exited)
{
}

// The input end is not handed to the thread; it closes with this object, so a child reading its
// input meets end of file.
Child::~Child()
{
    if (m_pid <= 0 || m_exited)
        return;
    // Still running: keep its pipes drained so it never blocks on them, and reap it when it ends.
    std::thread([pid = m_pid, output = std::move(m_output), error = std::move(m_error)]() mutable {
        std::string ignored;
        // Back to blocking, so that read_available returns at end of file and not whenever the
        // pipe is briefly empty.
        for (auto* fd : { &output, &error }) {
            if (*fd)
                ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) & ~O_NONBLOCK);
        }
        for (auto* fd : { &output, &error }) {
            while (*fd && read_available(*fd, ignored))
                ignored.clear();
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

void Child::drain()
{
    if (m_output)
        read_available(m_output, m_output_text);
    if (m_error)
        read_available(m_error, m_error_text);
}

// Each round looks for the exit, checks the time left, then polls the process descriptor and the
// open pipes together. A limit of zero therefore gives one look, with no poll, and drains only if
// the child has ended. Nothing is also the answer for a child already reaped, so a status is
// handed out once.
std::optional<int> Child::wait_for(std::chrono::milliseconds limit)
{
    if (m_exited || m_pid <= 0)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    fs::UniqueFd pidfd(open_process_descriptor(m_pid));
    while (true) {
        int status = 0;
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_exited = true;
            // The child is gone; what it wrote is all in the pipes now.
            drain();
            return status;
        }
        // Rounded down to whole milliseconds: with 0.4 ms left the wait is over.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        std::vector<pollfd> watched;
        if (pidfd)
            watched.push_back({ pidfd.get(), POLLIN, 0 });
        if (m_output)
            watched.push_back({ m_output.get(), POLLIN, 0 });
        if (m_error)
            watched.push_back({ m_error.get(), POLLIN, 0 });
        // Without a process descriptor, look again every few milliseconds.
        int wait = pidfd ? static_cast<int>(left.count()) : static_cast<int>(std::min<long>(left.count(), 10));
        if (watched.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            continue;
        }
        ::poll(watched.data(), watched.size(), wait);
        drain();
    }
}

// Does not read the pipes: a child with more collected output than they hold would block, and this
// wait with it, unless the output is read elsewhere.
Result<int> Child::wait()
{
    if (m_exited || m_pid <= 0)
        return fail("The child has already been waited for.");
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR)
            return fail_os();
    }
    m_exited = true;
    return status;
}

// The negative id addresses the group, which spawn gave the same number as the child. After
// reaping, that number may belong to others, so nothing is sent, not even to group members that
// outlived the child.
void Child::signal_group(int signal) const
{
    if (m_pid > 0 && !m_exited)
        ::kill(-m_pid, signal);
}

// On failure no child is left behind. The child's pipe ends close here on return; if ours kept the
// write ends open, reading the output would never reach end of file.
Result<Child> spawn(const Launch& launch)
{
    int output_pipe[2] = { -1, -1 };
    int error_pipe[2] = { -1, -1 };
    if (launch.standard_output == Output::Collect && ::pipe2(output_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail_os();
    // Wrapped before the next pipe is made, so a later failure closes the earlier ones. Pipes not
    // asked for stay at -1, and the file actions use /dev/null in their place.
    fs::UniqueFd output_read(output_pipe[0]);
    fs::UniqueFd output_write(output_pipe[1]);
    if (launch.standard_error == Output::Collect && ::pipe2(error_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail_os();
    fs::UniqueFd error_read(error_pipe[0]);
    fs::UniqueFd error_write(error_pipe[1]);
    int input_pipe[2] = { -1, -1 };
    if (launch.standard_input == Input::Pipe && ::pipe2(input_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail_os();
    fs::UniqueFd input_read(input_pipe[0]);
    fs::UniqueFd input_write(input_pipe[1]);
    // The child's ends block as usual.
    for (int fd : { output_write.get(), error_write.get(), input_read.get() }) {
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }

    // Actions run in the child in the order they are added. The standard streams come first, so a
    // handed number that equals one of our pipe ends replaces it only after its copy is made.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_read)
        posix_spawn_file_actions_adddup2(&actions, input_read.get(), 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output_write)
        posix_spawn_file_actions_adddup2(&actions, output_write.get(), 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (error_write)
        posix_spawn_file_actions_adddup2(&actions, error_write.get(), 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // A descriptor that already has its target number would keep its close-on-exec flag through a
    // dup2 onto itself, so it travels through a copy under another number.
    std::vector<fs::UniqueFd> moved_copies;
    for (const Inherited& passed : launch.inherited) {
        int source = passed.descriptor;
        if (source == passed.number) {
            // Takes the lowest free number from number + 1 up: for 3 that is 4 or higher. The
            // copies must stay open until posix_spawn has run, hence the vector outside the loop.
            moved_copies.emplace_back(::fcntl(source, F_DUPFD_CLOEXEC, passed.number + 1));
            if (!moved_copies.back()) {
                posix_spawn_file_actions_destroy(&actions);
                return fail_os();
            }
            source = moved_copies.back().get();
        }
        posix_spawn_file_actions_adddup2(&actions, source, passed.number);
    }
    std::vector<int> handed_numbers;
    for (const Inherited& passed : launch.inherited)
        handed_numbers.push_back(passed.number);
    close_unhanded(actions, handed_numbers);

    std::string working_folder = launch.working_folder.string();
    // Changes folder in the child alone; ours, shared by all threads, stays put.
    if (!working_folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive an exec. An empty mask and default handling for all keep
    // our own signal setup from reaching the child.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigfillset(&default_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    // Group 0 means a new group numbered like the child, which signal_group relies on. Each
    // attribute takes effect only through its flag below.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = launch.program.string();
    std::vector<char*> argv;
    argv.push_back(program.data());
    // posix_spawn wants writable char pointers, so the strings are copied. The copies must not
    // grow or change once their addresses are in the lists, which both end with a null pointer.
    std::vector<std::string> arguments = launch.arguments;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = launch.environment;
    std::vector<char*> envp;
    for (auto& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number and does not report it through errno.
    if (error != 0)
        return fail_os(error);
    Child child(pid, std::move(output_read), std::move(error_read), std::move(input_write));
    // posix_spawn has no resource-limit attribute, so the limit is put on the new process at once: glibc
    // returns from posix_spawn when the program has been loaded, before it has read anything it could grow on.
    if (launch.address_space_limit) {
        const rlimit limit { .rlim_cur = *launch.address_space_limit, .rlim_max = *launch.address_space_limit };
        if (::prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0) {
            // Saved first, since the kill and the wait may overwrite errno. The wait reaps the
            // child here, which leaves its destructor nothing to do.
            int failure = errno;
            child.signal_group(SIGKILL);
            discard(child.wait());
            return fail_os(failure);
        }
    }
    return child;
}

// Relative and empty entries are skipped, so the result never depends on the current folder:
// "bin:" yields nothing. The regular-file check matters because a folder can pass X_OK too.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path)
{
    while (true) {
        size_t colon = search_path.find(':');
        std::string_view folder = search_path.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        search_path.remove_prefix(colon + 1);
    }
}

std::vector<std::string> environment_subset(const std::vector<std::string_view>& names)
{
    std::vector<std::string> lines;
    for (std::string_view name : names) {
        // An unset variable gives no line, one set to nothing gives "NAME=".
        const char* value = std::getenv(std::string(name).c_str());
        if (value)
            lines.push_back(std::string(name) + "=" + value);
    }
    return lines;
}

// Takes the raw wait status, not an exit code: on Linux, exit code 3 arrives as 768 and gives
// "exit status 3", while 9 gives "signal 9".
std::string describe_status(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}
