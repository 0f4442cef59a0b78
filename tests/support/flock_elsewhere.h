// Another process's side of an advisory file lock, through flock(1): whether it could take the
// lock this moment, and a lock it holds until the test lets go.
#pragma once

#include "platform/process/child.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace ampora::testing {

inline process::Launch flock_launch(std::vector<std::string> arguments)
{
    process::Launch launch;
    launch.program = "/usr/bin/flock";
    launch.arguments = std::move(arguments);
    launch.environment = { "PATH=/usr/bin:/bin" };
    return launch;
}

// Whether another process could take the lock on `path` without waiting.
inline bool lockable_elsewhere(const std::filesystem::path& path)
{
    auto probe = process::spawn(flock_launch({ "--nonblock", "--exclusive", path.string(), "/bin/true" }));
    EXPECT_TRUE(probe.has_value()) << probe.error().message;
    if (!probe)
        return false;
    auto status = probe->wait_for(std::chrono::seconds(30));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Holds the lock on `path` from another process until `release` or the end of the value.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::filesystem::path& path)
    {
        std::string release = (m_folder.path() / "release").string();
        auto launch = flock_launch({ "--exclusive", path.string(), "/bin/sh", "-c",
            "echo locked; while [ ! -e '" + release + "' ]; do sleep 0.05; done" });
        launch.standard_output = process::Output::Collect;
        auto holder = process::spawn(launch);
        EXPECT_TRUE(holder.has_value()) << holder.error().message;
        if (!holder)
            return;
        m_holder.emplace(std::move(*holder));
        while (m_holder->output().find("locked") == std::string::npos) {
            if (m_holder->wait_for(std::chrono::milliseconds(20))) {
                ADD_FAILURE() << "the lock holder ended early";
                return;
            }
        }
    }
    ~HeldElsewhere() { release(); }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    void release()
    {
        if (!m_holder)
            return;
        quillon_lib::library::testing::write_file(m_folder.path() / "release", "");
        EXPECT_TRUE(m_holder->wait_for(std::chrono::seconds(30)).has_value());
        m_holder.reset();
    }

private:
    quillon_lib::library::testing::TempFolder m_folder;
    std::optional<process::Child> m_holder;
};

}
