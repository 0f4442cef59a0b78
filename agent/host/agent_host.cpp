// Agent host creation, the run registry, remembered stops, approvals and shutdown.
#include "agent/host/agent_host.h"

#include "agent/programs/agent_error.h"
#include "platform/fs/folder_sweep.h"

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <csignal>

namespace pellam_agent {

namespace fsys = std::filesystem;

AgentHost::AgentHost(fsys::path data_folder, Notifier notifier, std::shared_ptr<const HostSettings> settings,
    discover::Settings discovery)
    : m_data_folder(std::move(data_folder))
    , m_settings(std::move(settings))
    , m_notifier(std::move(notifier))
    , m_discovery(std::move(discovery))
{
}

std::shared_ptr<AgentHost> AgentHost::create(fsys::path data_folder, Notifier notifier,
    std::shared_ptr<const HostSettings> settings, discover::Settings discovery)
{
    // The constructor is private, which rules out make_shared; the shared pointer takes ownership
    // of the new host directly.
    std::shared_ptr<AgentHost> host(
        new AgentHost(std::move(data_folder), std::move(notifier), std::move(settings), std::move(discovery)));
    // Done before the host is handed out, so no run of this host can have put a file there yet.
    host->clean_folders();
    return host;
}

AgentHost::~AgentHost()
{
    // Last resort for runs still registered when the host goes away: there is no grace period
    // here, unlike in `shutdown`.
    for (auto& [id, run] : m_runs)
        run->signal(SIGKILL);
}

void AgentHost::clean_folders()
{
    // Tool-endpoint configurations belong to runs of an earlier process: none is live now.
    ampora::fs_sweep::remove_entries(
        m_data_folder / "agent" / "mcp", [](const ampora::fs_sweep::Entry& entry) { return !entry.is_folder; });
    // Read once, so all entries are measured against the same moment.
    auto now = m_settings->clock->now();
    auto lifetime = m_settings->log_lifetime;
    ampora::fs_sweep::remove_entries(
        m_data_folder / "agent" / "runs", [now, lifetime](const ampora::fs_sweep::Entry& entry) {
            // Entries dated in the future stay, and so does one whose age equals the lifetime: at
            // 14 days, 1,209,600 seconds is kept and 1,209,601 is removed.
            return !entry.is_folder && entry.modified <= now && now - entry.modified > lifetime;
        });
}

ampora::Result<std::shared_ptr<run::Run>> AgentHost::run(const std::string& run_id)
{
    std::lock_guard lock(m_registry_mutex);
    auto it = m_runs.find(run_id);
    if (it == m_runs.end())
        return agent_fail(AgentErrorKind::UnknownRun);
    // The caller gets its own share of the run, which stays valid even if `forget_old_runs` drops
    // the entry right after the lock is released.
    return it->second;
}

void AgentHost::stop(const std::string& run_id)
{
    std::unique_lock registry(m_registry_mutex);
    if (auto it = m_runs.find(run_id); it != m_runs.end()) {
        auto found = it->second;
        // The run is stopped outside the registry lock, so other lookups need not wait for it;
        // `found` keeps it alive meanwhile.
        registry.unlock();
        found->stop("stopped");
        return;
    }
    if (run_id.empty() || run_id.size() > 80)
        return;
    // The registry lock is still held here, so the id can't be registered between the failed
    // lookup and the remembered stop. Code that needs both locks must take them in this order,
    // registry first, or it can deadlock.
    std::lock_guard cancellations(m_cancellations_mutex);
    auto now = m_settings->clock->steady_now();
    // Expired stops go first, so they don't push out one that still counts.
    std::erase_if(
        m_cancellations, [&](const auto& entry) { return now - entry.second >= m_settings->cancellation_life; });
    // An id already remembered needs no new place, so a repeated stop evicts nothing. With a
    // capacity of 256, a 257th id replaces the oldest.
    if (m_cancellations.size() >= m_settings->cancellation_capacity && !m_cancellations.contains(run_id)) {
        auto oldest = std::ranges::min_element(
            m_cancellations, [](const auto& a, const auto& b) { return a.second < b.second; });
        m_cancellations.erase(oldest);
    }
    // A repeated stop starts its lifetime afresh.
    m_cancellations.insert_or_assign(run_id, now);
}

bool AgentHost::was_cancelled(const std::string& run_id)
{
    std::lock_guard lock(m_cancellations_mutex);
    auto it = m_cancellations.find(run_id);
    // The age is checked here because expired entries stay in the map until the next remembered
    // stop. Asking does not use the stop up.
    return it != m_cancellations.end() && m_settings->clock->steady_now() - it->second < m_settings->cancellation_life;
}

void AgentHost::forget_old_runs()
{
    std::lock_guard lock(m_registry_mutex);
    std::erase_if(m_runs, [](const auto& entry) { return entry.second->ended_long_ago(); });
}

std::vector<std::shared_ptr<run::Run>> AgentHost::registered_runs()
{
    // Callers work on this copy, so they can call into runs or suspend without holding the
    // registry lock.
    std::vector<std::shared_ptr<run::Run>> runs;
    std::lock_guard lock(m_registry_mutex);
    for (auto& [id, run] : m_runs)
        runs.push_back(run);
    return runs;
}

boost::asio::awaitable<void> AgentHost::shutdown(std::chrono::nanoseconds grace)
{
    // Raised before the registry is copied, so `is_shut_down` already answers true while the runs
    // are being stopped.
    m_shut_down = true;
    codex_cancel_sign_in();
    auto runs = registered_runs();
    if (runs.empty())
        co_return;
    for (auto& run : runs) {
        run->stop("shutdown");
        run->signal(SIGTERM);
    }
    // The real clock is used, not the one from the settings, because the timer below also waits in
    // real time.
    auto deadline = std::chrono::steady_clock::now() + grace;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    while (!std::ranges::all_of(runs, [](const auto& run) { return run->exited(); })
        && std::chrono::steady_clock::now() < deadline) {
        timer.expires_after(std::chrono::milliseconds(25));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
    // Reached early once all runs have exited. With a grace of zero the loop is skipped and
    // SIGKILL follows SIGTERM directly.
    for (auto& run : runs)
        run->signal(SIGKILL);
}

std::shared_ptr<run::Run> AgentHost::mcp(const std::string& run_id, std::string_view token)
{
    auto found = run(run_id);
    // An unknown id and a wrong token give the same null, so the answer does not reveal which ids
    // exist.
    if (!found || !(*found)->bearer_matches(token))
        return nullptr;
    return std::move(*found);
}

boost::asio::awaitable<std::pair<std::vector<run::ApprovalView>, uint64_t>> AgentHost::approvals(
    std::optional<uint64_t> seen, std::chrono::nanoseconds wait)
{
    if (seen) {
        co_await m_approval_changes->wait_until([&](uint64_t value) { return value != *seen; }, wait);
    }
    // Read before the lists are gathered, so a change made meanwhile is not lost. If 5 is read
    // here and the counter moves to 6 during the gathering, the caller comes back with 5 and its
    // next wait ends at once.
    uint64_t value = m_approval_changes->get();
    std::vector<run::ApprovalView> views;
    for (auto& run : registered_runs()) {
        auto listed = run->approvals();
        views.insert(views.end(), listed.begin(), listed.end());
    }
    // Approvals with equal times keep the order of their runs, which the map sorts by id.
    std::ranges::stable_sort(views, {}, &run::ApprovalView::at_ms);
    co_return std::pair(std::move(views), value);
}

}
