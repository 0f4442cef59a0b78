// Test HTTP and WebSocket client on Boost.Beast.
#include "tests/support/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <future>

namespace ampora::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

json::Value HttpReply::json() const
{
    auto value = json::read(body);
    return value ? *value : json::Value(nullptr);
}

namespace {

HttpReply read_reply(beast::tcp_stream& stream)
{
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1ull << 30);
    boost::system::error_code error;
    http::read(stream, buffer, parser, error);
    HttpReply reply;
    if (error)
        return reply;
    auto response = parser.release();
    reply.status = static_cast<int>(response.result_int());
    reply.body = response.body();
    for (auto& field : response)
        reply.headers[std::string(field.name_string())] = std::string(field.value());
    return reply;
}

}

HttpReply http_request(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
    std::map<std::string, std::string> headers)
{
    asio::io_context context;
    beast::tcp_stream stream(context);
    stream.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    http::request<http::string_body> request { http::string_to_verb(method), target, 11 };
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (auto& [name, value] : headers) {
        if (value.empty())
            request.erase(name);
        else
            request.set(name, value);
    }
    request.body() = body;
    request.prepare_payload();
    boost::system::error_code error;
    http::write(stream, request, error);
    return read_reply(stream);
}

HttpReply send_in_pieces(
    uint16_t port, const std::string& head, const std::function<std::optional<std::string>()>& next, AfterPieces after)
{
    asio::io_context context;
    beast::tcp_stream stream(context);
    stream.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    boost::system::error_code error;
    asio::write(stream, asio::buffer(head), error);
    while (!error) {
        auto piece = next();
        if (!piece)
            break;
        asio::write(stream, asio::buffer(*piece), error);
    }
    if (after == AfterPieces::StopSending)
        stream.socket().shutdown(tcp::socket::shutdown_send, error);
    return read_reply(stream);
}

HttpReply invoke(uint16_t port, const std::string& token, const std::string& command, const std::string& json_body,
    std::map<std::string, std::string> headers)
{
    headers.emplace("Authorization", "Bearer " + token);
    headers.emplace("Content-Type", "application/json");
    return http_request(port, "POST", "/invoke/" + command, json_body, std::move(headers));
}

struct EventSocketClient::Impl {
    asio::io_context context;
    websocket::stream<beast::tcp_stream> socket { context };
    int status = 0;
};

EventSocketClient::EventSocketClient(
    uint16_t port, const std::string& target, std::map<std::string, std::string> headers)
    : m_impl(std::make_unique<Impl>())
{
    beast::get_lowest_layer(m_impl->socket).connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    m_impl->socket.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (auto& [name, value] : headers)
            request.set(name, value);
    }));
    websocket::response_type response;
    boost::system::error_code error;
    m_impl->socket.handshake(response, "127.0.0.1:" + std::to_string(port), target, error);
    m_impl->status = static_cast<int>(response.result_int());
}

EventSocketClient::~EventSocketClient() = default;

int EventSocketClient::status() const { return m_impl->status; }

std::string EventSocketClient::next(int timeout_ms)
{
    beast::flat_buffer buffer;
    std::string out;
    beast::get_lowest_layer(m_impl->socket).expires_after(std::chrono::milliseconds(timeout_ms));
    m_impl->socket.async_read(buffer, [&](boost::system::error_code error, size_t) {
        if (!error)
            out = beast::buffers_to_string(buffer.data());
    });
    m_impl->context.restart();
    m_impl->context.run();
    return out;
}

}
