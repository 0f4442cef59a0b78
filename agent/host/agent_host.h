// The one agent host of the program: its run registry, the stops remembered for runs not
// started yet, turn launches, event paging, approvals, the tool-endpoint gate and the orderly
// shutdown at exit.
#pragma once

#include "agent/host/codex_account_session.h"
#include "agent/host/host_settings.h"
#include "agent/host/run.h"
#include "agent/programs/discovery_cache.h"
#include "platform/error.h"
#include "platform/runtime/semaphore.h"
#include "platform/runtime/watch_value.h"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellam_agent {

namespace codex {
class AppServer;
}

struct StartAnswer {
    std::string run_id;
    bool already_running = false;
};

class AgentHost : public std::enable_shared_from_this<AgentHost> {
public:
    // Creates the host on the application data folder: unlinks every entry of `agent/mcp` and
    // every entry of `agent/runs` older than 14 days (folders stay). Reports no failure.
    // Programs are found through `discovery` unless the settings bring their own finder.
    static std::shared_ptr<AgentHost> create(std::filesystem::path data_folder, Notifier notifier = {},
        std::shared_ptr<const HostSettings> settings = std::make_shared<HostSettings>(),
        discover::Settings discovery = discover::Settings::from_host());
    ~AgentHost();

    // Where an agent program is and whether it can be used; a usable earlier answer is reused
    // unless `refresh` asks for a new probe.
    boost::asio::awaitable<discover::Discovery> discover(Harness program, discover::Refresh refresh)
    {
        return m_discovery.discover(program, refresh);
    }

    [[nodiscard]] ampora::Result<std::shared_ptr<run::Run>> run(const std::string& run_id);
    // Stops a registered run with "stopped"; otherwise remembers the stop for 120 seconds so
    // that a start of that id fails. Ids that are empty or over 80 bytes are not remembered.
    void stop(const std::string& run_id);
    bool was_cancelled(const std::string& run_id);
    void forget_old_runs();
    // Stops every run with "shutdown", SIGTERM at once, waits up to `grace` for them to end
    // (looking every 25 ms), then SIGKILL.
    boost::asio::awaitable<void> shutdown(std::chrono::nanoseconds grace);
    bool is_shut_down() const { return m_shut_down; }

    // Starts a turn (turn_launch.cpp).
    boost::asio::awaitable<ampora::Result<StartAnswer>> start_with_api_key(
        run::TurnSpec spec, std::optional<std::string> api_key);

    // The run when the token is its bearer token; nothing for every other case alike.
    std::shared_ptr<run::Run> mcp(const std::string& run_id, std::string_view token);

    // Events after `after`, waiting up to `wait` for news of a registered run; a run no longer
    // registered is read back from its log (event_paging.cpp).
    boost::asio::awaitable<ampora::Result<run::EventPage>> events(
        const std::string& run_id, uint64_t after, std::chrono::nanoseconds wait);
    [[nodiscard]] ampora::Result<run::EventPage> read_back(const std::string& run_id, uint64_t after);

    // The open approvals of every run by time, with the change counter read before them; with
    // `seen` it first waits up to `wait` for the counter to differ.
    boost::asio::awaitable<std::pair<std::vector<run::ApprovalView>, uint64_t>> approvals(
        std::optional<uint64_t> seen, std::chrono::nanoseconds wait);

    // The Codex account (codex_account_session.cpp): a started, initialised account server; the
    // account with the sign-in state; a browser sign-in that gives its page and is then waited
    // for in the background; its end; its cancellation at exit; the sign-out.
    boost::asio::awaitable<ampora::Result<std::unique_ptr<codex::AppServer>>> codex_app_server();
    boost::asio::awaitable<ampora::Result<CodexAccountReply>> codex_account();
    boost::asio::awaitable<ampora::Result<std::string>> codex_sign_in();
    boost::asio::awaitable<void> end_sign_in();
    void codex_cancel_sign_in();
    boost::asio::awaitable<ampora::Result<void>> codex_sign_out();

    const std::filesystem::path& data_folder() const { return m_data_folder; }
    const HostSettings& settings() const { return *m_settings; }

private:
    AgentHost(std::filesystem::path data_folder, Notifier notifier, std::shared_ptr<const HostSettings> settings,
        discover::Settings discovery);
    boost::asio::awaitable<FoundProgram> find_program(Harness harness);
    void clean_folders();
    std::vector<std::shared_ptr<run::Run>> registered_runs();
    boost::asio::awaitable<ampora::Result<StartAnswer>> launch(
        std::shared_ptr<run::Run> run, run::TurnSpec spec, std::optional<std::string> api_key);

    std::filesystem::path m_data_folder;
    std::shared_ptr<const HostSettings> m_settings;
    Notifier m_notifier;
    std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> m_approval_changes
        = std::make_shared<ampora::runtime::WatchValue<uint64_t>>(0);
    std::mutex m_registry_mutex;
    std::map<std::string, std::shared_ptr<run::Run>> m_runs;
    std::mutex m_cancellations_mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> m_cancellations;
    ampora::runtime::Semaphore m_launch_lock { 1 };
    // The pending Codex sign-in and the lock of the account commands; their work is the Codex
    // account session's.
    std::shared_ptr<CodexSignInSlot> m_codex_sign_in = std::make_shared<CodexSignInSlot>();
    ampora::runtime::Semaphore m_codex_account_lock { 1 };
    std::atomic<bool> m_shut_down { false };
    discover::DiscoveryCache m_discovery;
};

}
