// Loopback HTTP below any routes: accepts connections on 127.0.0.1, reads each request's head
// and lets the routes decide whether its body is read, and how much of it, before they answer.
#pragma once

#include "platform/error.h"
#include "platform/shell/request_router.h"
#include "platform/shell/shared_text_body.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/runtime/semaphore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ampora::shell::http_listener {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;
// A response whose body is a shared text, sent from where it is kept.
using SharedResponse = http::response<SharedTextBody>;

using shell::BodyRead;

// How long a connection may take over a request head and a body, and how many may be open.
struct Limits {
    std::chrono::nanoseconds head_time = std::chrono::seconds(120);
    std::chrono::nanoseconds body_time = std::chrono::seconds(120);
    // Connections open at once; 0 sets no cap. At the cap a new connection closes the oldest one that waits for a
    // head and never had a request trusted; when there is none, it waits until one closes.
    uint32_t connections = 0;
};

// One request on a connection. Until read_body runs, only its head has been read.
class Exchange {
public:
    Exchange(beast::tcp_stream& stream, beast::flat_buffer& buffer, const Limits& limits);

    // The head, and after read_body the body as well.
    const HttpRequest& request() const { return m_parser.get(); }

    // Reads the body, at most `limit` bytes, within the limits' body time.
    asio::awaitable<std::pair<BodyRead, std::string>> read_body(uint64_t limit);

    // Sends the answer. A request whose body was not read to its end cannot be followed by
    // another on the same connection, so the connection closes after it.
    asio::awaitable<void> respond(HttpResponse response);
    asio::awaitable<void> respond(SharedResponse response);
    // The same for a body of one content type: its head is written straight from the status, the type and the
    // length, byte for byte as for an HttpResponse with that one field, without building a field list.
    asio::awaitable<void> respond(http::status status, std::string_view content_type, std::string body);

    // Takes the connection over (a WebSocket); nothing more is read from it here.
    beast::tcp_stream take_stream();

    // The request showed it may be served (a valid token, say): its connection is never closed to make room.
    void trust();

private:
    friend class Listener;

    template<typename Body>
    asio::awaitable<void> send(http::response<Body>& response);
    // Whether the connection may serve another request after this answer.
    void decide_keep_alive();
    asio::awaitable<void> write_reply(std::string_view head, asio::const_buffer body);
    asio::awaitable<bool> read_head();
    // The body when the buffer already holds all of it; none when it must still be read.
    std::optional<std::pair<BodyRead, std::string>> buffered_body();

    beast::tcp_stream& m_stream;
    beast::flat_buffer& m_buffer;
    const Limits& m_limits;
    http::request_parser<http::string_body> m_parser;
    bool m_keep_alive = false;
    bool m_taken = false;
    std::atomic<bool>* m_trusted = nullptr;
};

// Called for each request with its head read; it answers (or takes the stream) before returning.
using Routes = std::function<asio::awaitable<void>(Exchange&)>;

class Listener : public std::enable_shared_from_this<Listener> {
public:
    // Listens on 127.0.0.1:<port> (0 picks a free one); a busy port is an error. The context must be run by one
    // thread (the UI loop, the endpoints' I/O thread); the listener's other members may be called from any.
    [[nodiscard]] static Result<std::shared_ptr<Listener>> listen(
        asio::io_context& context, uint16_t port, Routes routes, Limits limits = {});
    // Takes over an acceptor already bound and listening, as a turn start opens one before it knows
    // who will serve it.
    [[nodiscard]] static Result<std::shared_ptr<Listener>> adopt(
        asio::io_context& context, asio::ip::tcp::acceptor bound, Routes routes, Limits limits = {});
    // Accepts connections and serves each on the context's thread.
    void start();

    uint16_t port() const { return m_port; }
    // Stops accepting; open connections run on.
    void close();
    // Stops accepting and closes every open connection; requests under way end unanswered.
    void end();
    // Routes and limits for a listener bound before its user was known; set both before start.
    void set_routes(Routes routes) { m_routes = std::move(routes); }
    void set_limits(Limits limits);

private:
    struct Connection;
    // The context runs on one thread, so its handlers never overlap: connections share its executor rather than
    // each queueing its completions through a strand of its own.
    using Executor = asio::io_context::executor_type;

    Listener(asio::io_context& context, Routes routes, Limits limits);
    asio::awaitable<void> accept_loop();
    // A connection slot at the cap: the oldest untrusted connection waiting for a head is closed for it.
    asio::awaitable<std::optional<runtime::Semaphore::Permit>> take_slot();
    asio::awaitable<void> serve(
        std::shared_ptr<Connection> connection, uint64_t key, std::optional<runtime::Semaphore::Permit> slot);

    Executor m_executor;
    asio::ip::tcp::acceptor m_acceptor;
    Routes m_routes;
    Limits m_limits;
    std::optional<runtime::Semaphore> m_slots;
    uint16_t m_port = 0;

    std::mutex m_open_mutex;
    std::map<uint64_t, std::shared_ptr<Connection>> m_open;
    uint64_t m_next_key = 0;
    bool m_ended = false;
};

}
