// Following one project turn from its first event to its end: progress messages while it runs,
// then its reply, its steps, the commentary around the reply and the reasoning.
#pragma once

#include "agent/host/run.h"
#include "agent/project/turn_activity.h"
#include "platform/error.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellam_agent {
class AgentHost;
}

namespace quillon_lib::project_agent {

struct TurnTranscript {
    // The reply text, or the reason the turn failed.
    std::expected<std::string, std::string> reply;
    std::vector<ToolStep> steps;
    std::string commentary;
    std::string reasoning;

    ampora::json::Value to_json() const;
};

// The run's events after a position, waiting up to the given time for news.
using EventSource = std::function<boost::asio::awaitable<ampora::Result<pellam_agent::run::EventPage>>(
    uint64_t after, std::chrono::nanoseconds wait)>;
using ProgressSink = std::function<void(const ampora::json::Value& progress)>;

struct ReplyTimers {
    std::chrono::nanoseconds event_wait = std::chrono::seconds(20);
    // After each progress message, so a fast text stream does not flood the page.
    std::chrono::nanoseconds progress_pause = std::chrono::milliseconds(60);
    std::function<boost::asio::awaitable<void>(std::chrono::nanoseconds)> pause;
};

inline constexpr std::string_view no_result_text = "The CLI ended without a result.";
inline constexpr std::string_view turn_stopped_text = "Turn stopped.";

// Reads the turn to its end; every failure, the host's included, lands in the reply.
boost::asio::awaitable<TurnTranscript> collect_reply(
    EventSource events, ProgressSink progress = {}, ReplyTimers timers = {});

// The host's pages of one run.
EventSource host_events(std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id);

// Whether the host knows the run: "unknown_run" is no, other errors pass on.
boost::asio::awaitable<ampora::Result<bool>> turn_exists(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id);

}
