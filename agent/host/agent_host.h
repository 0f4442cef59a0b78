// The one agent host of the program: it owns every agent run's process group, the pending
// cancellations of runs not started yet, and the orderly shutdown at exit.
#pragma once

#include "agent/host/discovery_cache.h"
#include "platform/error.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>

#include <boost/asio/awaitable.hpp>

namespace pellam_agent {

class AgentHost {
public:
    // Creates the host on the application data folder: empties `agent/mcp` and deletes run logs in
    // `agent/runs` older than 14 days, passing over anything it cannot read. Reports no failure.
    static std::shared_ptr<AgentHost> create(
        std::filesystem::path data_folder, discover::Settings discovery = discover::Settings::from_host());

    // Where an agent program is and whether it can be used; a usable earlier answer is reused
    // unless `refresh` asks for a new probe.
    boost::asio::awaitable<discover::Discovery> discover(Harness program, discover::Refresh refresh)
    {
        return m_discovery.discover(program, refresh);
    }

    // Stops a live run with the reason "stopped"; for a run not live yet, remembers the
    // cancellation so that a later start with that id fails.
    void stop(const std::string& run_id);

    // Stops every run with the reason "shutdown": SIGTERM to each process group at once, a check
    // every 25 ms until all have ended or `grace` has passed, then SIGKILL to the groups left.
    boost::asio::awaitable<void> shutdown(std::chrono::milliseconds grace);

    // Keeps a started run's process group so stop and shutdown can reach it.
    void track_run(const std::string& run_id, pid_t process_group);
    // Forgets a run whose program has ended.
    void run_ended(const std::string& run_id);

    bool cancellation_pending(const std::string& run_id) const;
    bool is_shut_down() const;
    const std::filesystem::path& data_folder() const { return m_data_folder; }

    // How long run logs are kept.
    static constexpr std::chrono::seconds run_log_lifetime { 1'209'600 };

private:
    AgentHost(std::filesystem::path data_folder, discover::Settings discovery);
    void clean_folders();

    struct LiveRun {
        pid_t process_group = 0;
        std::string stop_reason;
    };

    std::filesystem::path m_data_folder;
    mutable std::mutex m_mutex;
    std::map<std::string, LiveRun> m_runs;
    std::set<std::string> m_pending_cancellations;
    bool m_shut_down = false;
    discover::DiscoveryCache m_discovery;
};

}
