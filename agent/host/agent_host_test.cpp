#include "agent/host/agent_host.h"

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <boost/asio/use_future.hpp>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace pellam_agent;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

fs::path fresh_folder(const char* name)
{
    fs::path folder = fs::path(::testing::TempDir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void touch(const fs::path& path, system_clock::time_point modified)
{
    std::ofstream(path) << "x";
    auto seconds_since_epoch = duration_cast<seconds>(modified.time_since_epoch()).count();
    timespec times[2] = { { seconds_since_epoch, 0 }, { seconds_since_epoch, 0 } };
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Starts `script` under /bin/sh in a process group of its own and answers the group id.
pid_t start_group(const char* script)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = { "/bin/sh", "-c", script, nullptr };
    pid_t pid = 0;
    posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

void shutdown(AgentHost& host, milliseconds grace)
{
    boost::asio::co_spawn(ampora::runtime::context(), host.shutdown(grace), boost::asio::use_future).get();
}

}

TEST(AgentHost, CreationEmptiesToolConfigurationsAndDropsOldRunLogs)
{
    auto data = fresh_folder("host-clean");
    fs::create_directories(data / "agent" / "mcp");
    fs::create_directories(data / "agent" / "runs");
    fs::create_directories(data / "outside");
    touch(data / "agent" / "mcp" / "a.json", system_clock::now());
    touch(data / "outside" / "keep.txt", system_clock::now());
    fs::create_symlink(data / "outside" / "keep.txt", data / "agent" / "mcp" / "link.json");
    auto now = system_clock::now();
    touch(data / "agent" / "runs" / "old.jsonl", now - AgentHost::run_log_lifetime - hours(1));
    touch(data / "agent" / "runs" / "recent.jsonl", now - AgentHost::run_log_lifetime + hours(1));

    auto host = AgentHost::create(data);

    EXPECT_TRUE(fs::is_empty(data / "agent" / "mcp"));
    EXPECT_TRUE(fs::exists(data / "outside" / "keep.txt"));
    EXPECT_FALSE(fs::exists(data / "agent" / "runs" / "old.jsonl"));
    EXPECT_TRUE(fs::exists(data / "agent" / "runs" / "recent.jsonl"));
}

TEST(AgentHost, CreationPassesOverMissingFolders)
{
    auto host = AgentHost::create(fresh_folder("host-missing") / "nothing-here");
    EXPECT_FALSE(host->is_shut_down());
}

TEST(AgentHost, ShutdownWithoutRunsEndsAtOnce)
{
    auto host = AgentHost::create(fresh_folder("host-idle"));
    auto started = steady_clock::now();
    shutdown(*host, seconds(3));
    EXPECT_LT(steady_clock::now() - started, milliseconds(500));
    EXPECT_TRUE(host->is_shut_down());
}

TEST(AgentHost, ShutdownTerminatesRunsAndKillsThoseThatIgnoreIt)
{
    auto host = AgentHost::create(fresh_folder("host-runs"));
    pid_t polite = start_group("sleep 30");
    pid_t stubborn = start_group("trap '' TERM; while :; do sleep 0.05; done");
    host->track_run("polite", polite);
    host->track_run("stubborn", stubborn);
    ::usleep(100'000);

    shutdown(*host, milliseconds(300));

    int status = 0;
    ASSERT_EQ(::waitpid(polite, &status, 0), polite);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ASSERT_EQ(::waitpid(stubborn, &status, 0), stubborn);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(AgentHost, StopBeforeStartIsRememberedAsACancellation)
{
    auto host = AgentHost::create(fresh_folder("host-stop"));
    host->stop("not-started-yet");
    EXPECT_TRUE(host->cancellation_pending("not-started-yet"));
    EXPECT_FALSE(host->cancellation_pending("other"));
}
