// Loopback HTTP below any routes: accepts connections on 127.0.0.1, reads each request's head
// and lets the routes decide whether its body is read, and how much of it, before they answer.
#pragma once

#include "platform/error.h"
#include "platform/shell/request_router.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ampora::shell::http_listener {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

using shell::BodyRead;

// One request on a connection. Until read_body runs, only its head has been read.
class Exchange {
public:
    explicit Exchange(beast::tcp_stream& stream, beast::flat_buffer& buffer);

    // The head, and after read_body the body as well.
    const HttpRequest& request() const { return m_parser.get(); }

    // Reads the body, at most `limit` bytes.
    asio::awaitable<std::pair<BodyRead, std::string>> read_body(uint64_t limit);

    // Sends the answer. A request whose body was not read to its end cannot be followed by
    // another on the same connection, so the connection closes after it.
    asio::awaitable<void> respond(HttpResponse response);

    // Takes the connection over (a WebSocket); nothing more is read from it here.
    beast::tcp_stream take_stream();

private:
    friend class Listener;
    asio::awaitable<bool> read_head();

    beast::tcp_stream& m_stream;
    beast::flat_buffer& m_buffer;
    http::request_parser<http::string_body> m_parser;
    bool m_keep_alive = false;
    bool m_taken = false;
};

// Called for each request with its head read; it answers (or takes the stream) before returning.
using Routes = std::function<asio::awaitable<void>(Exchange&)>;

class Listener : public std::enable_shared_from_this<Listener> {
public:
    // Listens on 127.0.0.1:<port> (0 picks a free one); a busy port is an error.
    [[nodiscard]] static Result<std::shared_ptr<Listener>> listen(
        asio::io_context& context, uint16_t port, Routes routes);
    // Accepts connections and serves each on the context's thread.
    void start();

    uint16_t port() const { return m_port; }
    // Stops accepting; open connections run on.
    void close();

private:
    Listener(asio::io_context& context, Routes routes);
    asio::awaitable<void> accept_loop();
    asio::awaitable<void> serve(asio::ip::tcp::socket socket);

    asio::io_context& m_context;
    asio::ip::tcp::acceptor m_acceptor;
    Routes m_routes;
    uint16_t m_port = 0;
};

}
