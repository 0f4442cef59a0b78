// Binding, starting and ending a turn's tool endpoint on the shared loopback HTTP core.
#include "agent/project/tools/endpoint.h"

#include "agent/project/tools/serve.h"
#include "platform/runtime/runtime.h"

namespace quillon_lib::snapshot_tools {

using ampora::shell::http_listener::Listener;

ampora::Result<BoundListener> bind()
{
    // The routes are set when the endpoint is launched; nothing is accepted before then.
    auto listener = Listener::listen(ampora::runtime::io_thread(), 0, {});
    if (!listener)
        return ampora::fail("The tool endpoint could not listen on 127.0.0.1: " + listener.error().message);
    std::string host = "127.0.0.1:" + std::to_string((*listener)->port());
    std::string url = "http://" + host + "/mcp";
    return BoundListener { std::move(*listener), std::move(host), std::move(url) };
}

ampora::Result<BoundListener> adopt(boost::asio::ip::tcp::acceptor bound, std::string host)
{
    auto listener = Listener::adopt(ampora::runtime::io_thread(), std::move(bound), {});
    if (!listener)
        return ampora::fail("The tool endpoint could not take its listener: " + listener.error().message);
    std::string url = "http://" + host + "/mcp";
    return BoundListener { std::move(*listener), std::move(host), std::move(url) };
}

Endpoint::Endpoint(std::shared_ptr<Listener> listener)
    : m_listener(std::move(listener))
{
}

Endpoint::~Endpoint() { end(); }

void Endpoint::end()
{
    if (m_listener)
        std::exchange(m_listener, nullptr)->end();
}

namespace {

// The turn's context, host text and agent host are only read, and live in the routes, which the
// listener keeps until every connection's request loop has ended, so a request reads them in place
// instead of copying each for every request.
boost::asio::awaitable<void> answer(ampora::shell::http_listener::Exchange& exchange, const Context& context,
    const std::string& host_text, const std::shared_ptr<pellam_agent::AgentHost>& host, uint64_t body_bytes)
{
    auto reply = co_await serve(exchange, context, host_text, host, body_bytes);
    co_await exchange.respond(
        boost::beast::http::int_to_status(reply.status), "application/json", std::move(reply.body));
}

}

std::unique_ptr<Endpoint> launch(
    BoundListener bound, Context context, std::shared_ptr<pellam_agent::AgentHost> host, Limits limits)
{
    auto listener = std::move(bound.listener);
    listener->set_limits({ limits.head_time, limits.body_time, limits.connections });
    listener->set_routes([context = std::move(context), expected = std::move(bound.host), host = std::move(host),
                             bytes = limits.body_bytes](ampora::shell::http_listener::Exchange& exchange) {
        return answer(exchange, context, expected, host, bytes);
    });
    listener->start();
    return std::make_unique<Endpoint>(std::move(listener));
}

}
