// Starting a project turn: the request's checks, the agent key, the screenshots, the library
// job, the launch description, the tool endpoint for a project holding energy captures, the host's
// start and the watcher that ends the endpoint with the run.
#pragma once

#include "agent/host/agent_host.h"
#include "agent/project/project_turn.h"
#include "library/agent_files.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::project_agent {

// What a tool endpoint serves from: its listener, the turn it belongs to, the host that knows the
// run's token, and the address text its requests must name as their host.
struct EndpointRequest {
    boost::asio::ip::tcp::acceptor listener;
    ampora::shell::Application* app = nullptr;
    std::string project_id, session_id, run_id;
    std::shared_ptr<pellam_agent::AgentHost> host;
    std::string address;
};

// Ends a running endpoint: its listener closes and its connections with it.
using EndpointStop = std::function<void()>;

struct ToolEndpoint {
    // Starts serving; empty means turns get no endpoint, no tools and no tool paragraph.
    std::function<EndpointStop(EndpointRequest)> launch;
    std::vector<pellam_agent::run::ToolSpec> tools;
};

// Everything a start takes from outside the agent host; the command fills in the program's own.
struct TurnStartSettings {
    ampora::shell::Application* app = nullptr;
    std::shared_ptr<pellam_agent::AgentHost> host;
    // The provider key for the turn's program; the failure is the credential store's.
    std::function<boost::asio::awaitable<ampora::Result<std::optional<std::string>>>(pellam_agent::Harness)> agent_key;
    // The screenshots' PNG bytes in order, or their failure text (more than four ids included).
    std::function<ampora::Result<std::vector<std::string>>(const std::vector<ampora::Uuid>&)> screenshots;
    // The library job: project folder, session check, attached files, energy flag.
    std::function<boost::asio::awaitable<ampora::Result<library::TurnFiles>>(const ProjectTurn&)> files;
    ToolEndpoint endpoint;
    RandomSource random;
    // Where the hourly readings are kept, named in the system prompt.
    std::filesystem::path hourly_folder;
    // Told "project-turn-started" with the run id after a start.
    std::function<void(std::string_view, const ampora::json::Value&)> emit;
    // The watcher's wait for news of the run.
    std::chrono::nanoseconds watch_wait = std::chrono::seconds(30);
};

// Starts the turn; the failure is the one sentence for the page. Nothing is left running and
// nothing is announced when it fails.
boost::asio::awaitable<ampora::Result<void>> start_project_turn(TurnStartSettings settings, ProjectTurn turn);

// Follows the run until it has ended or the host no longer knows it, then ends the endpoint.
boost::asio::awaitable<void> watch_turn(std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id,
    EndpointStop stop, std::chrono::nanoseconds wait);

}
