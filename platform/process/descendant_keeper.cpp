// The keeper process. Between fork and exec only async-signal-safe calls are made: we may have
// other threads, and whatever lock one of them held at the fork stays held in the copy.
#include "platform/process/descendant_keeper.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace ampora::process {

namespace {

// The signals a program expects at their defaults, however we had set them.
// How long leftovers have between SIGTERM and SIGKILL.
constexpr time_t leftover_grace_seconds = 2;

constexpr int defaulted_signals[] = { SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2 };

void write_all(int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// Closes every descriptor from 3 up except those in `kept` (ascending).
void close_except(const int* kept, size_t count)
{
    unsigned from = 3;
    for (size_t i = 0; i < count; ++i) {
        auto number = static_cast<unsigned>(kept[i]);
        if (number < from)
            continue;
        if (number > from)
            ::close_range(from, number - 1, 0);
        from = number + 1;
    }
    ::close_range(from, ~0U, 0);
}

[[noreturn]] void become_program(const KeptStart& start, int report)
{
    sigset_t none;
    sigemptyset(&none);
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    for (int signal : defaulted_signals)
        ::sigaction(signal, &defaults, nullptr);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);

    int failure = 0;
    if (::dup2(start.input, 0) < 0 || ::dup2(start.output, 1) < 0 || ::dup2(start.error, 2) < 0)
        failure = errno;
    for (const auto& [descriptor, number] : start.handed) {
        if (!failure && ::dup2(descriptor, number) < 0)
            failure = errno;
    }
    // The handed numbers stay, and the report pipe until the exec closes it.
    int kept[64];
    size_t count = 0;
    for (const auto& [descriptor, number] : start.handed) {
        if (count < 63)
            kept[count++] = number;
    }
    size_t at = count;
    while (at > 0 && kept[at - 1] > report) {
        kept[at] = kept[at - 1];
        --at;
    }
    kept[at] = report;
    ++count;
    if (!failure)
        close_except(kept, count);
    if (!failure && start.working_folder && *start.working_folder && ::chdir(start.working_folder) != 0)
        failure = errno;
    if (!failure) {
        ::execve(start.program, start.argv, start.envp);
        failure = errno;
    }
    // Negative, so the reader tells it from the program id the keeper writes in any order.
    int reported = -failure;
    write_all(report, &reported, sizeof reported);
    ::_exit(127);
}

// Reads this process's children from /proc into `into`; answers how many, or -1 when the system
// does not tell.
ssize_t read_children(pid_t* into, size_t room)
{
    int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    size_t length = 0;
    while (length < sizeof text) {
        ssize_t got = ::read(fd, text + length, sizeof text - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    ::close(fd);
    size_t count = 0;
    pid_t value = 0;
    bool in_number = false;
    for (size_t i = 0; i < length && count < room; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            in_number = true;
        } else if (in_number) {
            into[count++] = value;
            value = 0;
            in_number = false;
        }
    }
    if (in_number && count < room && length < sizeof text)
        into[count++] = value;
    return static_cast<ssize_t>(count);
}

timespec monotonic_now()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool reached(const timespec& now, const timespec& deadline)
{
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Signals a child and the process group it leads, if it leads one: an agent program's commands
// may sit in its group without being our children yet.
void signal_child(pid_t child, int signal)
{
    ::kill(child, signal);
    ::kill(-child, signal);
}

// Reaps every child that has ended, without waiting.
void reap_ended()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
}

// Ends every process left below us: SIGTERM first, each child once as it comes to us (a killed
// child's own children come to us in turn), then SIGKILL to whatever is left after the grace.
void end_descendants()
{
    pid_t children[512];
    pid_t termed[512];
    size_t termed_count = 0;
    timespec deadline = monotonic_now();
    deadline.tv_sec += leftover_grace_seconds;
    while (true) {
        reap_ended();
        ssize_t count = read_children(children, 512);
        if (count <= 0)
            return;
        if (reached(monotonic_now(), deadline))
            break;
        for (ssize_t i = 0; i < count; ++i) {
            bool seen = false;
            for (size_t j = 0; j < termed_count && !seen; ++j)
                seen = termed[j] == children[i];
            if (seen)
                continue;
            signal_child(children[i], SIGTERM);
            if (termed_count < 512)
                termed[termed_count++] = children[i];
        }
        timespec pause { 0, 20'000'000 };
        ::nanosleep(&pause, nullptr);
    }
    while (true) {
        ssize_t count = read_children(children, 512);
        // Unseen, they cannot be ended: the keeper leaves rather than wait on them.
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            signal_child(children[i], SIGKILL);
        pid_t reaped = ::waitpid(-1, nullptr, 0);
        if (reaped < 0 && errno == ECHILD)
            return;
    }
}

// The signal the system sends the keeper when the thread that started it ends; the keeper then
// looks whether the whole program is gone (its parent changed) or only that thread.
constexpr int parent_gone_signal = SIGUSR1;

[[noreturn]] void keep(const KeptStart& start, int report, pid_t starter)
{
    // Our group's signals are not ours: the program is stopped through its own group.
    ::setpgid(0, 0);
    struct sigaction ignored { };
    ignored.sa_handler = SIG_IGN;
    for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2 })
        ::sigaction(signal, &ignored, nullptr);
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &defaults, nullptr);
    // Blocked, both stay pending for sigtimedwait below whatever their disposition; the program's
    // side unblocks everything before its exec.
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, parent_gone_signal);
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    ::prctl(PR_SET_PDEATHSIG, parent_gone_signal, 0, 0, 0);
    // The program may have died before the line above took effect; then no signal comes.
    if (::getppid() != starter) {
        int reported = -ECHILD;
        write_all(report, &reported, sizeof reported);
        ::_exit(127);
    }

    pid_t program = ::fork();
    if (program == 0)
        become_program(start, report);
    if (program < 0) {
        int reported = -errno;
        write_all(report, &reported, sizeof reported);
        ::_exit(127);
    }
    write_all(report, &program, sizeof program);
    // Nothing of ours stays open here: a pipe end held by the keeper would keep its reader waiting.
    ::close_range(3, ~0U, 0);
    ::close(0);
    ::close(1);
    ::close(2);

    int status = 0;
    bool orphaned = false;
    while (true) {
        int seen = 0;
        pid_t reaped = ::waitpid(-1, &seen, WNOHANG);
        if (reaped == program) {
            status = seen;
            break;
        }
        if (reaped > 0)
            continue;
        if (reaped < 0 && errno == ECHILD)
            break;
        // However the program that started us went, nobody is left to stop this run but us.
        if (::getppid() != starter) {
            orphaned = true;
            break;
        }
        // Woken by a child's end or the parent's; the timeout only guards against a missed signal.
        timespec wake { 1, 0 };
        ::sigtimedwait(&watched, nullptr, &wake);
    }
    end_descendants();
    if (orphaned)
        ::_exit(127);
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        ::sigaction(signal, &defaults, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

bool read_all(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}

Result<KeptChild> start_kept(const KeptStart& start)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail_os();
    // Far above any number a descriptor is handed over under, so no handed one lands on it.
    int moved = ::fcntl(report[1], F_DUPFD_CLOEXEC, 100);
    if (moved < 0) {
        int failure = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail_os(failure);
    }
    ::close(report[1]);
    report[1] = moved;
    pid_t starter = ::getpid();
    pid_t keeper = ::fork();
    if (keeper < 0) {
        int failure = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail_os(failure);
    }
    if (keeper == 0) {
        ::close(report[0]);
        keep(start, report[1], starter);
    }
    ::close(report[1]);

    // The keeper writes the program's id and the program, when its exec fails, the negated error;
    // the two are separate processes, so either may come first. A failed fork sends only its error.
    KeptChild child { keeper, -1 };
    int failure = 0;
    int reports[2] = { 0, 0 };
    if (!read_all(report[0], &reports[0], sizeof reports[0]))
        failure = EIO;
    else if (read_all(report[0], &reports[1], sizeof reports[1]) || reports[0] < 0) {
        for (int reported : reports) {
            if (reported > 0)
                child.program = reported;
            else if (reported < 0)
                failure = -reported;
        }
        if (!failure)
            failure = EIO;
    } else {
        child.program = reports[0];
    }
    ::close(report[0]);
    if (failure) {
        ::waitpid(keeper, nullptr, 0);
        return fail_os(failure);
    }
    return child;
}

}
