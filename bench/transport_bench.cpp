// Round trip of one command over the loopback transport: HTTP request, dispatch, reply.
#include "agent/project/chat_turns.h"
#include "app/dispatcher.h"
#include "platform/shell/headless_server.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

struct Transport {
    asio::io_context ui;
    std::shared_ptr<ampora::shell::HeadlessServer> server;
    std::unique_ptr<ampora::shell::Application> app;
    std::thread loop;

    Transport()
    {
        server = *ampora::shell::HeadlessServer::start(ui, { 0, "bench-token" });
        app = std::make_unique<ampora::shell::Application>(*ampora::config::build_app_config(), server,
            [this](std::function<void()> work) { asio::post(ui, std::move(work)); });
        app->state().manage(std::make_shared<quillon_lib::chat::Turns>());
        server->set_invoke_handler([this](ampora::shell::Request request) {
            auto reply = request.reply;
            auto name = request.command;
            if (quillon_lib::dispatch(*app, std::move(request)) == quillon_lib::Taken::No)
                reply.answer(ampora::fail(quillon_lib::command_not_found(name)));
        });
        loop = std::thread([this] { ui.run(); });
    }
    ~Transport()
    {
        ui.stop();
        loop.join();
    }
};

void round_trip(benchmark::State& state, const char* command, const char* body)
{
    static Transport transport;
    asio::io_context client;
    beast::tcp_stream stream(client);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), transport.server->port()));
    http::request<http::string_body> request { http::verb::post, std::string("/invoke/") + command, 11 };
    request.set(http::field::host, "127.0.0.1:" + std::to_string(transport.server->port()));
    request.set(http::field::authorization, "Bearer bench-token");
    request.set(http::field::content_type, "application/json");
    request.keep_alive(true);
    request.body() = body;
    request.prepare_payload();
    beast::flat_buffer buffer;
    for (auto _ : state) {
        http::write(stream, request);
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        benchmark::DoNotOptimize(response.body());
    }
}

// Runs in place on the UI thread.
void BM_InPlaceCommandRoundTrip(benchmark::State& state)
{
    round_trip(state, "stop_chat_turn", R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
}

// Becomes a task on the runtime whose body runs on the blocking pool.
void BM_BlockingCommandRoundTrip(benchmark::State& state)
{
    round_trip(state, "read_device_settings", "{}");
}

}

BENCHMARK(BM_InPlaceCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BlockingCommandRoundTrip)->UseRealTime();
