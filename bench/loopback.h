// The program's command dispatch behind a headless loopback server in this process, and a client
// connection that sends one command at a time, for benchmarks of whole round trips.
#pragma once

#include "agent/project/chat_turns.h"
#include "app/dispatcher.h"
#include "platform/shell/headless_server.h"
#include "ui/app_config.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <string>
#include <thread>

namespace ampora::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct Transport {
    asio::io_context ui;
    std::shared_ptr<shell::HeadlessServer> server;
    std::unique_ptr<shell::Application> app;
    std::thread loop;

    Transport()
    {
        server = *shell::HeadlessServer::start(ui, { 0, "bench-token" });
        app = std::make_unique<shell::Application>(*config::build_app_config(), server,
            [this](std::function<void()> work) { asio::post(ui, std::move(work)); });
        app->state().manage(std::make_shared<quillon_lib::chat::Turns>());
        server->set_invoke_handler([this](shell::Request request) {
            auto reply = request.reply;
            auto name = request.command;
            if (quillon_lib::dispatch(*app, std::move(request)) == quillon_lib::Taken::No)
                reply.answer(fail(quillon_lib::command_not_found(name)));
        });
    }
    // Serving starts once the caller has put the state its commands need in place.
    void serve()
    {
        loop = std::thread([this] {
            app->ui_thread().claim();
            ui.run();
        });
    }
    ~Transport()
    {
        ui.stop();
        if (loop.joinable())
            loop.join();
    }
};

// Reads requests and answers each with a fixed JSON body, on one thread, as the real server does.
class BareServer {
public:
    explicit BareServer(std::string body)
        : m_body(std::move(body))
        , m_acceptor(m_context, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        asio::co_spawn(m_context, accept(), asio::detached);
        m_loop = std::thread([this] { m_context.run(); });
    }
    ~BareServer()
    {
        m_context.stop();
        m_loop.join();
    }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    asio::awaitable<void> accept()
    {
        while (true) {
            beast::error_code error;
            tcp::socket socket = co_await m_acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
            if (error)
                co_return;
            asio::co_spawn(m_context, answer(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> answer(tcp::socket socket)
    {
        beast::flat_buffer buffer;
        beast::error_code error;
        while (true) {
            http::request<http::string_body> request;
            co_await http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, error));
            if (error)
                co_return;
            http::response<http::string_body> response { http::status::ok, request.version() };
            response.set(http::field::content_type, "application/json");
            response.keep_alive(request.keep_alive());
            response.body() = m_body;
            response.prepare_payload();
            co_await http::async_write(socket, response, asio::redirect_error(asio::use_awaitable, error));
            if (error)
                co_return;
        }
    }

    std::string m_body;
    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    std::thread m_loop;
};

class Client {
public:
    explicit Client(const Transport& transport)
        : Client(transport.server->port())
    {
    }
    explicit Client(uint16_t port)
        : m_stream(m_context)
        , m_port(port)
    {
        m_stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), m_port));
    }

    // Sends the command with a JSON body and answers the reply's body.
    std::string invoke(const std::string& command, const std::string& body)
    {
        return post("/invoke/" + command, "bench-token", body);
    }

    // POSTs a JSON body to `target` with that bearer token on the kept-alive connection.
    std::string post(const std::string& target, const std::string& token, const std::string& body)
    {
        http::request<http::string_body> request { http::verb::post, target, 11 };
        request.set(http::field::host, "127.0.0.1:" + std::to_string(m_port));
        request.set(http::field::authorization, "Bearer " + token);
        request.set(http::field::content_type, "application/json");
        request.keep_alive(true);
        request.body() = body;
        request.prepare_payload();
        http::write(m_stream, request);
        http::response_parser<http::string_body> parser;
        parser.body_limit(boost::none);
        http::read(m_stream, m_buffer, parser);
        return parser.release().body();
    }

private:
    asio::io_context m_context;
    beast::tcp_stream m_stream;
    uint16_t m_port;
    beast::flat_buffer m_buffer;
};

}
