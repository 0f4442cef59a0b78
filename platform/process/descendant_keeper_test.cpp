// The keeper ends what a program leaves behind, SIGTERM before SIGKILL, and ends the whole run
// when the program that started it dies, however it died.
#include "platform/process/descendant_keeper.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool keeper_test_process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

std::string keeper_test_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pid a shell wrote to `path`, once it is there.
pid_t written_pid(const std::filesystem::path& path)
{
    for (int i = 0; i < 200; ++i) {
        std::string text = keeper_test_text(path);
        if (!text.empty() && text.back() == '\n')
            return std::stoi(text);
        std::this_thread::sleep_for(25ms);
    }
    return -1;
}

// Waits up to `limit` for `pid` to be gone; answers whether it went.
bool gone_within(pid_t pid, std::chrono::milliseconds limit)
{
    auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < limit) {
        if (!keeper_test_process_exists(pid))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Starts `script` under a keeper with its output going nowhere.
struct ShellUnderKeeper {
    explicit ShellUnderKeeper(const std::string& script)
        : argv_text { "/bin/sh", "-c", script }
    {
        for (auto& text : argv_text)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        start.program = "/bin/sh";
        start.argv = argv.data();
        start.envp = envp;
        start.input = start.output = start.error = null_fd;
    }
    ~ShellUnderKeeper() { ::close(null_fd); }

    std::vector<std::string> argv_text;
    std::vector<char*> argv;
    char path_variable[32] = "PATH=/usr/bin:/bin";
    char* envp[2] = { path_variable, nullptr };
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ampora::process::KeptStart start;
};

}

TEST(DescendantKeeper, LeftoversGetSigtermFirstAndSigkillAfterTheGrace)
{
    // The leftover notes the SIGTERM and carries on, so only the SIGKILL after it ends it.
    quillon_lib::library::testing::TempFolder folder;
    auto pid_file = folder.path() / "pid", termed = folder.path() / "termed";
    ShellUnderKeeper shell("sh -c 'trap \"echo termed > " + termed.string() + "\" TERM; echo $$ > " + pid_file.string()
        + "; while :; do sleep 0.05; done' & "
          "while [ ! -s "
        + pid_file.string() + " ]; do sleep 0.01; done; exit 3");
    auto child = ampora::process::start_kept(shell.start);
    ASSERT_TRUE(child.has_value()) << child.error().message;
    pid_t leftover = written_pid(pid_file);
    ASSERT_GT(leftover, 0);
    int status = 0;
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::waitpid(child->keeper, &status, 0), child->keeper);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_EQ(keeper_test_text(termed), "termed\n");
    EXPECT_FALSE(keeper_test_process_exists(leftover));
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 6s);
    if (keeper_test_process_exists(leftover))
        ::kill(leftover, SIGKILL);
}

TEST(DescendantKeeper, TheRunEndsWhenTheProgramThatStartedItIsKilled)
{
    // A program and its command, with and without SIGTERM ignored: killed with SIGKILL, the starter
    // leaves nobody to stop them but the keeper.
    struct Case {
        const char* name;
        const char* trap;
        std::chrono::milliseconds at_least, within;
    };
    const Case cases[] = {
        { "ends on SIGTERM", "", 0ms, 1500ms },
        { "ignores SIGTERM", "trap '' TERM; ", 1500ms, 6s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quillon_lib::library::testing::TempFolder folder;
        auto pid_file = folder.path() / "pid";
        ShellUnderKeeper shell(std::string(c.trap) + "sleep 2722 & echo $! > " + pid_file.string() + "; wait");
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t starter = ::fork();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            auto child = ampora::process::start_kept(shell.start);
            pid_t program = child ? child->program : -1;
            (void)!::write(report[1], &program, sizeof program);
            while (true)
                ::pause();
        }
        ::close(report[1]);
        pid_t program = -1;
        ASSERT_EQ(::read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
        ::close(report[0]);
        ASSERT_GT(program, 0);
        pid_t command = written_pid(pid_file);
        ASSERT_GT(command, 0);

        ::kill(starter, SIGKILL);
        ::waitpid(starter, nullptr, 0);
        auto killed = std::chrono::steady_clock::now();
        EXPECT_TRUE(gone_within(program, c.within));
        EXPECT_TRUE(gone_within(command, c.within));
        auto both_gone = std::chrono::steady_clock::now() - killed;
        EXPECT_GE(both_gone, c.at_least);
        EXPECT_LT(both_gone, c.within);
        for (pid_t left : { program, command }) {
            if (keeper_test_process_exists(left))
                ::kill(left, SIGKILL);
        }
    }
}
