// Replies of the loopback HTTP core read off a real socket, byte for byte as Beast's own serializer writes
// the same responses once they are prepared as the core prepares them.
#include "platform/shell/http_listener.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <functional>
#include <sstream>
#include <thread>

namespace ampora::shell::http_listener {
namespace {

using tcp = asio::ip::tcp;

struct Case {
    const char* label;
    // "HTTP/1.1" or "HTTP/1.0".
    std::string protocol;
    std::string request_fields;
    std::function<HttpResponse()> make;
    // What the reply's Connection field must say: the request's version and its own keep-alive.
    unsigned version;
    bool keep_alive;
    // Whether the response holds only its content type, so that it can be given as status, type and body too.
    bool one_field = true;
};

HttpResponse json_reply(http::status status, std::string body)
{
    HttpResponse out { status, 11 };
    out.set(http::field::content_type, "application/json");
    out.body() = std::move(body);
    return out;
}

// The bytes Beast writes for the response with the version and keep-alive the core gives it, then its payload
// prepared.
std::string beast_bytes(HttpResponse response, unsigned version, bool keep_alive)
{
    response.version(version);
    response.keep_alive(keep_alive);
    response.prepare_payload();
    std::ostringstream out;
    out << response;
    return out.str();
}

// One request on a connection of its own; the reply's head up to its blank line, then as many bytes as its
// Content-Length says.
std::string exchange(uint16_t port, const std::string& request)
{
    asio::io_context context;
    tcp::socket socket(context);
    socket.connect({ asio::ip::make_address_v4("127.0.0.1"), port });
    asio::write(socket, asio::buffer(request));
    std::string reply;
    size_t head = asio::read_until(socket, asio::dynamic_buffer(reply), "\r\n\r\n");
    size_t length_at = reply.find("Content-Length: ");
    EXPECT_NE(length_at, std::string::npos) << reply;
    if (length_at == std::string::npos || length_at > head)
        return reply;
    size_t length = std::stoul(reply.substr(length_at + 16));
    if (reply.size() < head + length)
        asio::read(socket, asio::dynamic_buffer(reply), asio::transfer_exactly(head + length - reply.size()));
    return reply;
}

TEST(HttpListener, RepliesAreTheBytesBeastWritesForThem)
{
    const std::vector<Case> cases {
        { "a JSON body, kept alive", "HTTP/1.1", "",
            [] { return json_reply(http::status::ok, R"({"id":1,"jsonrpc":"2.0","result":{}})"); }, 11, true },
        { "no body", "HTTP/1.1", "", [] { return json_reply(http::status::accepted, ""); }, 11, true },
        { "a request that closes", "HTTP/1.1", "Connection: close\r\n",
            [] { return json_reply(http::status::ok, "[1,2]"); }, 11, false },
        { "HTTP/1.0 kept alive", "HTTP/1.0", "Connection: keep-alive\r\n",
            [] { return json_reply(http::status::forbidden, ""); }, 10, true },
        { "HTTP/1.0", "HTTP/1.0", "", [] { return json_reply(http::status::ok, "{}"); }, 10, false },
        { "no content", "HTTP/1.1", "", [] { return json_reply(http::status::no_content, ""); }, 11, true },
        { "a length of its own", "HTTP/1.1", "",
            [] {
                auto out = json_reply(http::status::ok, "hello");
                out.content_length(5);
                out.set(http::field::cache_control, "no-store");
                return out;
            },
            11, true, false },
        { "a payload too large", "HTTP/1.1", "", [] { return json_reply(http::status::payload_too_large, ""); }, 11,
            true },
        { "fields after the type", "HTTP/1.1", "",
            [] {
                auto out = json_reply(http::status::not_found, "");
                out.set(http::field::cache_control, "no-store");
                out.set("X-Ampora-Check", "yes");
                return out;
            },
            11, true, false },
    };

    asio::io_context context;
    auto work = asio::make_work_guard(context);
    // "/<case>" answers the case's response; "/<case>/parts" gives its status, type and body instead.
    auto listener = Listener::listen(context, 0, [&](Exchange& exchange) -> asio::awaitable<void> {
        std::string target(exchange.request().target().data(), exchange.request().target().size());
        HttpResponse response = cases.at(std::stoul(target.substr(1))).make();
        if (target.ends_with("/parts")) {
            std::string type(response[http::field::content_type]);
            co_await exchange.respond(response.result(), type, std::move(response.body()));
        } else {
            co_await exchange.respond(std::move(response));
        }
    });
    ASSERT_TRUE(listener) << listener.error().message;
    (*listener)->start();
    std::thread loop([&] { context.run(); });

    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        std::string expected = beast_bytes(c.make(), c.version, c.keep_alive);
        for (std::string parts : { "", "/parts" }) {
            if (!parts.empty() && !c.one_field)
                continue;
            std::string request = "GET /" + std::to_string(i) + parts + " " + c.protocol + "\r\nHost: 127.0.0.1\r\n"
                + c.request_fields + "\r\n";
            EXPECT_EQ(exchange((*listener)->port(), request), expected) << c.label << parts;
        }
    }

    (*listener)->end();
    work.reset();
    context.stop();
    loop.join();
}

}
}
