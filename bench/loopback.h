// The program's command dispatch behind a headless loopback server in this process, and a client
// connection that sends one command at a time, for benchmarks of whole round trips.
#pragma once

#include "agent/project/chat_turns.h"
#include "app/dispatcher.h"
#include "platform/shell/headless_server.h"
#include "ui/app_config.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <string>
#include <thread>

namespace ampora::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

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
        http::request<http::string_body> request { http::verb::post, "/invoke/" + command, 11 };
        request.set(http::field::host, "127.0.0.1:" + std::to_string(m_port));
        request.set(http::field::authorization, "Bearer bench-token");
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
