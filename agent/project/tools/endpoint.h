// The tool endpoint of one project turn: a loopback HTTP listener through which the turn's agent
// program calls the application's own tools. It lives from `launch` until its handle ends it.
#pragma once

#include "agent/project/tools/context.h"
#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ampora::shell::http_listener {
class Listener;
}
namespace pellam_agent {
class AgentHost;
}

namespace quillon_lib::snapshot_tools {

// A listener bound to 127.0.0.1 on a free port, not yet accepting.
struct BoundListener {
    std::shared_ptr<ampora::shell::http_listener::Listener> listener;
    // "127.0.0.1:<port>": the exact `host` header every request must carry.
    std::string host;
    // "http://127.0.0.1:<port>/mcp", the base the agent host appends "/<turn id>" to.
    std::string url;
};

// Binds the listener a turn start hands to `launch`; fails with a sentence when no port can be had.
[[nodiscard]] ampora::Result<BoundListener> bind();

// The same from a loopback acceptor a turn start already bound, with its "127.0.0.1:<port>".
[[nodiscard]] ampora::Result<BoundListener> adopt(boost::asio::ip::tcp::acceptor bound, std::string host);

// How long and how much a request may take; tests shorten them.
struct Limits {
    // The agent programs send their request as soon as they connect; a connection that sends nothing goes soon.
    std::chrono::nanoseconds head_time = std::chrono::seconds(10);
    std::chrono::nanoseconds body_time = std::chrono::seconds(30);
    uint64_t body_bytes = 65'536;
    // Open connections at once. At the cap a new one closes the oldest that is waiting for a head and never showed
    // the run's token; when every one has, it waits until one closes.
    uint32_t connections = 32;
};

// The running endpoint. Ending it (or dropping the last handle) closes the listener and every
// connection it accepted, so the endpoint lives only as long as its turn.
class Endpoint {
public:
    explicit Endpoint(std::shared_ptr<ampora::shell::http_listener::Listener> listener);
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    ~Endpoint();

    void end();

private:
    std::shared_ptr<ampora::shell::http_listener::Listener> m_listener;
};

// Starts accepting on the endpoints' own I/O thread. Each request is judged against the turn's run through the
// agent host (the bearer token is the one the host made for the run when it started it).
[[nodiscard]] std::unique_ptr<Endpoint> launch(
    BoundListener listener, Context context, std::shared_ptr<pellam_agent::AgentHost> host, Limits limits = {});

}
