// Round trip of one command over the loopback transport: HTTP request, dispatch, reply; beside a
// bare Beast server on a loopback socket that answers the same body, the floor under any round trip.
#include "bench/loopback.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

constexpr const char* in_place_command = "stop_chat_turn";
constexpr const char* in_place_body = R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})";

ampora::bench::Transport& transport()
{
    static ampora::bench::Transport transport;
    static bool serving = (transport.serve(), true);
    benchmark::DoNotOptimize(serving);
    return transport;
}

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

void round_trip(benchmark::State& state, const char* command, const char* body)
{
    ampora::bench::Client client(transport());
    for (auto _ : state)
        benchmark::DoNotOptimize(client.invoke(command, body));
}

// Runs in place on the UI thread.
void BM_InPlaceCommandRoundTrip(benchmark::State& state) { round_trip(state, in_place_command, in_place_body); }

// Becomes a task on the runtime whose body runs on the blocking pool.
void BM_BlockingCommandRoundTrip(benchmark::State& state) { round_trip(state, "read_device_settings", "{}"); }

// The same request to a server that only parses it and answers what the in-place command answers.
void BM_BareBeastRoundTrip(benchmark::State& state)
{
    static const std::string reply = ampora::bench::Client(transport()).invoke(in_place_command, in_place_body);
    static BareServer server(reply);
    ampora::bench::Client client(server.port());
    for (auto _ : state)
        benchmark::DoNotOptimize(client.invoke(in_place_command, in_place_body));
}

}

BENCHMARK(BM_InPlaceCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BlockingCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BareBeastRoundTrip)->UseRealTime();
