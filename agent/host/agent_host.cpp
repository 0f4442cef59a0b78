// Agent host creation, stop requests and shutdown.
#include "agent/host/agent_host.h"

#include "platform/fs/folder_sweep.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <csignal>
#include <vector>

namespace pellam_agent {

namespace fs = std::filesystem;
using namespace std::chrono;

AgentHost::AgentHost(fs::path data_folder, discover::Settings discovery)
    : m_data_folder(std::move(data_folder))
    , m_discovery(std::move(discovery))
{
}

std::shared_ptr<AgentHost> AgentHost::create(fs::path data_folder, discover::Settings discovery)
{
    std::shared_ptr<AgentHost> host(new AgentHost(std::move(data_folder), std::move(discovery)));
    host->clean_folders();
    return host;
}

void AgentHost::clean_folders()
{
    // Tool-endpoint configurations belong to runs of an earlier process: none is live now.
    ampora::fs_sweep::remove_entries(
        m_data_folder / "agent" / "mcp", [](const ampora::fs_sweep::Entry&) { return true; });
    auto cutoff = system_clock::now() - run_log_lifetime;
    ampora::fs_sweep::remove_entries(m_data_folder / "agent" / "runs",
        [cutoff](const ampora::fs_sweep::Entry& entry) { return entry.is_regular_file && entry.modified < cutoff; });
}

void AgentHost::stop(const std::string& run_id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_runs.find(run_id);
    if (it == m_runs.end()) {
        m_pending_cancellations.insert(run_id);
        return;
    }
    it->second.stop_reason = "stopped";
}

void AgentHost::track_run(const std::string& run_id, pid_t process_group)
{
    std::lock_guard lock(m_mutex);
    m_runs[run_id] = LiveRun { process_group, {} };
}

void AgentHost::run_ended(const std::string& run_id)
{
    std::lock_guard lock(m_mutex);
    m_runs.erase(run_id);
}

bool AgentHost::cancellation_pending(const std::string& run_id) const
{
    std::lock_guard lock(m_mutex);
    return m_pending_cancellations.contains(run_id);
}

bool AgentHost::is_shut_down() const
{
    std::lock_guard lock(m_mutex);
    return m_shut_down;
}

boost::asio::awaitable<void> AgentHost::shutdown(milliseconds grace)
{
    auto groups_alive = [this] {
        std::vector<pid_t> alive;
        std::lock_guard lock(m_mutex);
        for (auto& [id, run] : m_runs) {
            if (run.process_group > 0 && ::kill(-run.process_group, 0) == 0)
                alive.push_back(run.process_group);
        }
        return alive;
    };

    {
        std::lock_guard lock(m_mutex);
        m_shut_down = true;
        for (auto& [id, run] : m_runs) {
            run.stop_reason = "shutdown";
            if (run.process_group > 0)
                ::kill(-run.process_group, SIGTERM);
        }
    }

    auto deadline = steady_clock::now() + grace;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    while (!groups_alive().empty() && steady_clock::now() < deadline) {
        timer.expires_after(milliseconds(25));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
    for (pid_t group : groups_alive())
        ::kill(-group, SIGKILL);
}

}
