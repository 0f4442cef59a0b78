// A short-lived Codex server for account work (status, sign-in, sign-out): started in the
// private Codex home, spoken to with numbered requests, and closed after one operation.
#pragma once

#include "agent/programs/child_command.h"
#include "platform/error.h"
#include "platform/fs/unique_fd.h"
#include "platform/json/json.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::codex {

struct AppServerLaunch {
    std::filesystem::path program;
    // The PATH the child gets, as discovery found it.
    std::string search_path;
    // The host's own environment, for the child's kept variables.
    process::EnvList host;
    std::filesystem::path codex_home;
    // The administrator settings that refuse Codex; the device's own places by default.
    std::function<std::optional<std::string>()> admin_problem;
    std::chrono::nanoseconds answer_limit = std::chrono::seconds(20);
    std::chrono::nanoseconds close_wait = std::chrono::seconds(2);
};

class AppServer {
public:
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Checks the device, prepares the home, starts the server, and has it answer the initialize
    // request with the one Codex version this host drives.
    static boost::asio::awaitable<ampora::Result<std::unique_ptr<AppServer>>> start(AppServerLaunch launch);

    // One request with the next number; its result.
    boost::asio::awaitable<ampora::Result<ampora::json::Value>> call(
        std::string_view method, const ampora::json::Value& params);
    boost::asio::awaitable<ampora::Result<void>> send(std::string_view line);
    // The next JSON message; lines that are not JSON are skipped. Nothing once output ended.
    boost::asio::awaitable<std::optional<ampora::json::Value>> next();
    // The same with a deadline, for waits that also watch something else.
    enum class NextEnd { Message, Ended, TimedOut };
    boost::asio::awaitable<NextEnd> next_before(
        std::chrono::steady_clock::time_point deadline, ampora::json::Value& message);
    // The answer to `id` within the answer limit; the server's own requests meanwhile are refused.
    boost::asio::awaitable<ampora::Result<ampora::json::Value>> wait_for(uint64_t id);
    // Ends the input, gives the server a moment to leave, then kills its group.
    boost::asio::awaitable<void> close();

    pid_t pid() const { return m_pid; }

private:
    AppServer() = default;
    enum class LineEnd { Line, Ended, TimedOut };
    boost::asio::awaitable<LineEnd> read_line(
        std::string& line, std::optional<std::chrono::steady_clock::time_point> deadline);

    pid_t m_pid = -1;
    bool m_reaped = false;
    ampora::fs::UniqueFd m_pidfd;
    std::unique_ptr<boost::asio::posix::stream_descriptor> m_input;
    std::unique_ptr<boost::asio::posix::stream_descriptor> m_output;
    std::string m_pending;
    bool m_output_ended = false;
    uint64_t m_counter = 100;
    std::chrono::nanoseconds m_answer_limit = std::chrono::seconds(20);
    std::chrono::nanoseconds m_close_wait = std::chrono::seconds(2);
};

}
