// Boost.Beast implementation of the headless transport. Everything here runs on the UI context's
// one thread; replies and events from other threads are posted to it.
#include "platform/shell/headless_server.h"

#include "platform/shell/asset_table.h"
#include "platform/shell/origin_policy.h"
#include "platform/shell/page_messages.h"
#include "platform/shell/ui_thread.h"
#include "platform/uuid/uuid.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sodium.h>

#include <deque>
#include <list>

namespace ampora::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

HttpResponse text_response(const HttpRequest& request, http::status status, std::string text)
{
    HttpResponse response { status, request.version() };
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(text);
    response.prepare_payload();
    return response;
}

// "a=1&b=2" -> value of `name`, without percent-decoding (tokens, labels and ids never need it).
std::string query_value(std::string_view target, std::string_view name)
{
    auto question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string_view path_of(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

}

struct EventSocket {
    websocket::stream<beast::tcp_stream> stream;
    std::string window;
    std::string page;
    std::deque<std::string> outgoing;
    bool writing = false;
    bool closed = false;

    explicit EventSocket(beast::tcp_stream&& s)
        : stream(std::move(s))
    {
    }
};

struct HeadlessServer::Impl : std::enable_shared_from_this<HeadlessServer::Impl> {
    asio::io_context& ui;
    HeadlessOptions options;
    tcp::acceptor acceptor;
    InvokeHandler handler;
    std::list<std::shared_ptr<EventSocket>> sockets;
    uint64_t next_event_id = 0;
    // Claimed by the thread that runs the loop (tests build the server on one thread and run it on another).
    UiThread ui_thread;

    Impl(asio::io_context& context, HeadlessOptions o)
        : ui(context)
        , options(std::move(o))
        , acceptor(context)
    {
    }

    OriginPolicy policy() const { return OriginPolicy { acceptor.local_endpoint().port() }; }

    bool token_matches(std::string_view offered) const
    {
        const std::string& token = options.token;
        return offered.size() == token.size() && sodium_memcmp(offered.data(), token.data(), token.size()) == 0;
    }

    bool authorised(const HttpRequest& request) const
    {
        auto header = request[http::field::authorization];
        constexpr std::string_view bearer = "Bearer ";
        if (!header.starts_with(bearer))
            return false;
        return token_matches(std::string_view(header.data(), header.size()).substr(bearer.size()));
    }

    asio::awaitable<void> accept_loop()
    {
        auto self = shared_from_this();
        while (acceptor.is_open()) {
            boost::system::error_code error;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
            if (error) {
                if (error == asio::error::operation_aborted)
                    co_return;
                continue;
            }
            asio::co_spawn(ui, serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve(tcp::socket socket)
    {
        auto self = shared_from_this();
        beast::tcp_stream stream(std::move(socket));
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(options.body_limit);
            parser.header_limit(64 * 1024);
            stream.expires_after(120s);
            boost::system::error_code error;
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
            if (error == http::error::body_limit) {
                HttpRequest head;
                head.version(11);
                auto response = text_response(head, http::status::payload_too_large,
                    "The request body is larger than " + std::to_string(options.body_limit / (1024 * 1024)) + " MiB.");
                response.keep_alive(false);
                stream.expires_after(30s);
                co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
                co_return;
            }
            if (error)
                co_return;
            HttpRequest request = parser.release();
            stream.expires_never();

            if (websocket::is_upgrade(request) && path_of(request.target()) == "/events") {
                co_await open_event_socket(std::move(stream), std::move(request));
                co_return;
            }
            HttpResponse response = co_await respond(request);
            stream.expires_after(120s);
            co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
            if (error || !response.keep_alive())
                co_return;
        }
    }

    // Refusals every request gets before any work: a foreign Host or Origin.
    std::optional<HttpResponse> refuse_foreign(const HttpRequest& request) const
    {
        auto host = request[http::field::host];
        if (!policy().host_allowed(std::string_view(host.data(), host.size())))
            return text_response(request, http::status::forbidden, "This address is not served.");
        auto origin = request.find(http::field::origin);
        if (origin != request.end()
            && !policy().origin_allowed(std::string_view(origin->value().data(), origin->value().size())))
            return text_response(request, http::status::forbidden, "Requests from other sites are refused.");
        return std::nullopt;
    }

    asio::awaitable<HttpResponse> respond(const HttpRequest& request)
    {
        if (auto refusal = refuse_foreign(request))
            co_return *refusal;
        std::string_view path = path_of(std::string_view(request.target().data(), request.target().size()));
        if (path.starts_with("/invoke/")) {
            if (request.method() != http::verb::post)
                co_return text_response(request, http::status::method_not_allowed, "Commands are sent with POST.");
            if (!authorised(request))
                co_return text_response(request, http::status::unauthorized, "The request carries no valid token.");
            co_return co_await invoke(request, std::string(path.substr(8)));
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            co_return text_response(request, http::status::method_not_allowed, "Only GET is served here.");
        co_return serve_asset(request, path == "/" ? std::string_view("/index.html") : path);
    }

    HttpResponse serve_asset(const HttpRequest& request, std::string_view path) const
    {
        auto bytes = find_asset(path);
        if (!bytes)
            return text_response(request, http::status::not_found, "Not found.");
        HttpResponse response { http::status::ok, request.version() };
        response.set(http::field::content_type, media_type_for(path));
        response.set(http::field::cache_control,
            path.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache");
        response.set("X-Content-Type-Options", "nosniff");
        response.keep_alive(request.keep_alive());
        if (request.method() != http::verb::head)
            response.body() = std::move(*bytes);
        response.prepare_payload();
        return response;
    }

    asio::awaitable<HttpResponse> invoke(const HttpRequest& request, std::string command)
    {
        Request call;
        call.command = std::move(command);
        for (auto& field : request) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (name == "authorization" || name == "cookie")
                continue;
            call.payload.headers[name] = std::string(field.value());
        }
        auto header = [&](const char* name) {
            auto it = call.payload.headers.find(name);
            return it == call.payload.headers.end() ? std::string() : it->second;
        };
        call.window = header("x-ampora-window");
        if (call.window.empty())
            call.window = "main";
        call.page = header("x-ampora-page");
        auto body = read_invoke_body(std::move(call.payload.headers), request.body());
        if (!body)
            co_return text_response(request, http::status::bad_request, body.error().message);
        call.payload = std::move(*body);

        // The reply may come from any thread; it is handed back to this coroutine on the UI context.
        struct Waiter {
            std::optional<ReplyText> reply;
            asio::steady_timer wake;
            explicit Waiter(asio::io_context& c)
                : wake(c, asio::steady_timer::time_point::max())
            {
            }
        };
        auto waiter = std::make_shared<Waiter>(ui);
        call.reply = ReplySlot([waiter, &context = ui](Reply reply) {
            asio::post(context, [waiter, text = reply_text(std::move(reply))]() mutable {
                waiter->reply = std::move(text);
                waiter->wake.cancel();
            });
        });
        if (!handler)
            co_return text_response(request, http::status::service_unavailable, "Ampora is still starting.");
        handler(std::move(call));
        while (!waiter->reply) {
            boost::system::error_code ignored;
            co_await waiter->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        ReplyText& reply = *waiter->reply;
        if (!reply)
            co_return text_response(request, http::status::bad_request, reply.error().message);
        HttpResponse response { http::status::ok, request.version() };
        response.set(http::field::content_type, "application/json");
        response.set(http::field::cache_control, "no-store");
        response.keep_alive(request.keep_alive());
        response.body() = std::move(*reply);
        response.prepare_payload();
        co_return response;
    }

    asio::awaitable<void> open_event_socket(beast::tcp_stream stream, HttpRequest request)
    {
        if (auto refusal = refuse_foreign(request)) {
            refusal->keep_alive(false);
            boost::system::error_code ignored;
            co_await http::async_write(stream, *refusal, asio::redirect_error(asio::use_awaitable, ignored));
            co_return;
        }
        std::string_view target(request.target().data(), request.target().size());
        if (!token_matches(query_value(target, "token"))) {
            auto response = text_response(request, http::status::unauthorized, "The request carries no valid token.");
            response.keep_alive(false);
            boost::system::error_code ignored;
            co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ignored));
            co_return;
        }
        auto socket = std::make_shared<EventSocket>(std::move(stream));
        socket->window = query_value(target, "window");
        if (socket->window.empty())
            socket->window = "main";
        socket->page = query_value(target, "page");
        socket->stream.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket->stream.read_message_max(64 * 1024);
        boost::system::error_code error;
        co_await socket->stream.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
        if (error)
            co_return;
        sockets.push_back(socket);
        // Pages send nothing on this socket; reading keeps control frames flowing and notices the close.
        beast::flat_buffer incoming;
        while (!error) {
            co_await socket->stream.async_read(incoming, asio::redirect_error(asio::use_awaitable, error));
            incoming.clear();
        }
        socket->closed = true;
        sockets.remove(socket);
    }

    void send(const std::shared_ptr<EventSocket>& socket, std::string text)
    {
        socket->outgoing.push_back(std::move(text));
        if (socket->writing)
            return;
        socket->writing = true;
        asio::co_spawn(ui, drain(socket), asio::detached);
    }

    asio::awaitable<void> drain(std::shared_ptr<EventSocket> socket)
    {
        auto self = shared_from_this();
        while (!socket->outgoing.empty() && !socket->closed) {
            std::string text = std::move(socket->outgoing.front());
            socket->outgoing.pop_front();
            socket->stream.text(true);
            boost::system::error_code error;
            co_await socket->stream.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, error));
            if (error)
                break;
        }
        socket->writing = false;
    }
};

HeadlessServer::HeadlessServer(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

HeadlessServer::~HeadlessServer()
{
    asio::post(m_impl->ui, [impl = m_impl] {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
    });
}

Result<std::shared_ptr<HeadlessServer>> HeadlessServer::start(asio::io_context& ui, HeadlessOptions options)
{
    auto impl = std::make_unique<Impl>(ui, std::move(options));
    boost::system::error_code error;
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
    impl->acceptor.open(endpoint.protocol(), error);
    if (!error)
        impl->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        impl->acceptor.bind(endpoint, error);
    if (!error)
        impl->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        if (error == asio::error::address_in_use) {
            return fail("Port " + std::to_string(impl->options.port)
                + " on 127.0.0.1 is already in use. Quit the program using it or set AMPORA_PORT to another port.");
        }
        return fail("Could not listen on 127.0.0.1:" + std::to_string(impl->options.port) + ": " + error.message());
    }
    std::shared_ptr<HeadlessServer> server(new HeadlessServer(std::move(impl)));
    asio::post(ui, [impl = server->m_impl] { impl->ui_thread.claim(); });
    asio::co_spawn(ui, server->m_impl->accept_loop(), asio::detached);
    return server;
}

void HeadlessServer::set_invoke_handler(InvokeHandler handler)
{
    asio::post(m_impl->ui, [impl = m_impl, handler = std::move(handler)]() mutable {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        impl->handler = std::move(handler);
    });
}

uint16_t HeadlessServer::port() const { return m_impl->acceptor.local_endpoint().port(); }

std::string HeadlessServer::address_line() const
{
    return "Ampora is running at http://127.0.0.1:" + std::to_string(port()) + "/#token=" + m_impl->options.token;
}

void HeadlessServer::emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload)
{
    std::optional<std::string> only = window ? std::optional<std::string>(std::string(*window)) : std::nullopt;
    std::string name(event);
    asio::post(m_impl->ui, [impl = m_impl, only, name, payload] {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        std::string text = event_message(name, impl->next_event_id++, payload);
        for (auto& socket : impl->sockets) {
            if (!only || socket->window == *only)
                impl->send(socket, text);
        }
    });
}

void HeadlessServer::channel_message(const std::string& page, uint64_t channel, const json::Value& envelope)
{
    asio::post(m_impl->ui, [impl = m_impl, page, channel, envelope] {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        std::string text = channel_message_text(channel, envelope);
        for (auto& socket : impl->sockets) {
            if (socket->page == page)
                impl->send(socket, text);
        }
    });
}

std::string HeadlessServer::make_token()
{
    unsigned char bytes[32];
    random_bytes(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

}
