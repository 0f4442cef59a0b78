/*
 * Starts headless servers on real loopback ports and checks what a client receives over HTTP and
 * WebSocket. The fixture puts two servers on one io_context, one with a handler that echoes its
 * request and one left without a handler. The loop runs on its own thread while the test thread
 * acts as the client, so an echoed command passes from the client to the loop, on to a detached
 * thread that answers it, and back through the loop. Tests that depend on exact bytes or
 * connection reuse open their own socket. The last two tests need neither the fixture nor a
 * running loop.
 */
#include "platform/shell/headless_server.h"

#include "platform/shell/asset_table.h"
#include "tests/support/http_client.h"
#include "tests/support/router_cases.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <future>
#include <sstream>
#include <thread>

using namespace ampora;
using namespace ampora::shell;
using namespace ampora::testing;

namespace {

// A server on a free port with its UI loop on a thread of its own; commands echo their request.
class ServerFixture : public ::testing::Test {
protected:
    // Both servers and the handler are set up before the loop's thread starts. Their posted tasks
    // wait in the context and run once it does, beginning with the first server's claim of the UI
    // thread.
    void SetUp() override
    {
        auto started = HeadlessServer::start(m_ui, { 0, std::string(table_token), table_body_rule });
        ASSERT_TRUE(started) << started.error().message;
        m_server = *started;
        // Never given a handler: still starting.
        auto starting = HeadlessServer::start(m_ui, { 0, std::string(table_token), table_body_rule });
        ASSERT_TRUE(starting) << starting.error().message;
        m_starting = *starting;
        m_server->set_invoke_handler([this](Request request) {
            // Counted before the command is looked at, so a command that fails counts too, while a
            // request refused by the router does not.
            ++m_calls;
            if (request.command == "missing") {
                request.reply.answer(fail("Command missing not found"));
                return;
            }
            json::Value echo = json::Value::object();
            echo["command"] = request.command;
            echo["window"] = request.window;
            echo["page"] = request.page;
            // Raw bodies report their size and JSON bodies their arguments, so a test can tell
            // which form the request took.
            echo["bytes"] = request.payload.is_bytes();
            if (!request.payload.is_bytes())
                echo["arguments"] = request.payload.arguments();
            else
                echo["size"] = std::get<Bytes>(request.payload.body).data.size();
            echo["workbookName"]
                = request.payload.headers.contains("x-workbook-name") ? request.payload.headers["x-workbook-name"] : "";
            // Shows whether the bearer header reached the command; the tests expect that it does
            // not.
            echo["sawAuthorization"] = request.payload.headers.contains("authorization");
            // Answer from another thread, as tasks do.
            std::thread([reply = request.reply, echo] { reply.answer(echo); }).detach();
        });
        m_loop = std::thread([this] { m_ui.run(); });
        m_port = m_server->port();
    }

    // The loop has to be stopped before the join, which otherwise might not return. Joining here
    // also means no handler is running when the fixture's members are destroyed.
    void TearDown() override
    {
        m_ui.stop();
        m_loop.join();
    }

    // emplace leaves an existing entry alone, so a test that passes its own Authorization header
    // keeps it.
    ampora::testing::HttpReply post(
        const std::string& command, const std::string& body, std::map<std::string, std::string> headers = {})
    {
        headers.emplace("Authorization", "Bearer test-token-123");
        return http_request(m_port, "POST", "/invoke/" + command, body, headers);
    }

    // Declared before the servers so that it is destroyed after them; their destructors still
    // close listeners that run on it.
    boost::asio::io_context m_ui;
    std::shared_ptr<HeadlessServer> m_server;
    std::shared_ptr<HeadlessServer> m_starting;
    std::thread m_loop;
    uint16_t m_port = 0;
    // Atomic because the loop's thread increments it while the test thread reads it.
    std::atomic<int> m_calls { 0 };
};

}

// Covers both kinds of reply: a value comes back as JSON with status 200, an error as its bare
// text with status 400.
TEST_F(ServerFixture, AnswersCommandsWithJsonOrTheErrorText)
{
    auto reply = post("echo", R"({"b":1,"a":2})", { { "X-Ampora-Window", "pane-canvas" }, { "X-Ampora-Page", "p1" } });
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.headers["Content-Type"], "application/json");
    auto value = *json::read(reply.body);
    // The keys are sent as b, then a, and must come back in that order, so sorting them on the way
    // would fail here.
    EXPECT_EQ(json::write(value["arguments"]), R"({"b":1,"a":2})");
    EXPECT_EQ(value["window"], "pane-canvas");
    EXPECT_EQ(value["page"], "p1");
    EXPECT_EQ(value["sawAuthorization"], false);

    auto missing = post("missing", "{}");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.body, "Command missing not found");
    // An empty body is accepted as a command without arguments.
    EXPECT_EQ(post("echo", "").status, 200);
}

TEST_F(ServerFixture, RepliesLargerThanTheSocketTakesAtOnceArriveWhole)
{
    // Several times what a loopback socket buffers, so the reply's end waits for the reader.
    std::string text(12 * 1024 * 1024, 'x');
    // The pieces join to {"text":"xxx..."} with 12,582,912 x characters, and the echo sends all of
    // them back.
    auto reply = post("echo", R"({"text":")" + text + R"("})");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ((*json::read(reply.body))["arguments"]["text"], text);
    EXPECT_EQ(post("echo", "{}").status, 200);
}

TEST_F(ServerFixture, PipelinedRequestsOnOneConnectionAreAnsweredInTurn)
{
    // Sent in one write: the second head is already read with the first request's bytes. The first reply is
    // several times what the socket takes at once, so it is written while the second request waits.
    namespace http = boost::beast::http;
    std::string text(12 * 1024 * 1024, 'x');
    auto request = [&](const std::string& body) {
        return "POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port)
            + "\r\nAuthorization: Bearer test-token-123\r\nContent-Type: application/json\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({ boost::asio::ip::make_address_v4("127.0.0.1"), m_port });
    // A reply that never comes fails the read rather than the whole run.
    timeval wait { .tv_sec = 20, .tv_usec = 0 };
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Both requests leave in a single write. The server has to keep whatever it read beyond the
    // first body and start the second request from it.
    boost::asio::write(socket, boost::asio::buffer(request(R"({"text":")" + text + R"("})") + request(R"({"n":2})")));
    // Shared by both reads: bytes of the second reply that arrive with the end of the first stay
    // here for the next read.
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> first;
    // Beast's default limit for a response body is 8 MiB, which the 12 MiB echo would exceed.
    first.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, first);
    ASSERT_EQ(first.get().result_int(), 200);
    EXPECT_EQ((*json::read(first.get().body()))["arguments"]["text"], text);
    http::response<http::string_body> second;
    http::read(socket, buffer, second);
    ASSERT_EQ(second.result_int(), 200);
    EXPECT_EQ(json::write((*json::read(second.body()))["arguments"]), R"({"n":2})");
    // Neither answer may end the connection, since the client never asked for that.
    EXPECT_TRUE(second.keep_alive());
}

TEST_F(ServerFixture, RepliesGoOutAsBeastWouldWriteThemByteForByte)
{
    // The reply is read to the connection's end and compared with Beast's own writing of what it parsed to: the
    // status line, every field in its order and the body, for either protocol version the request named.
    namespace http = boost::beast::http;
    for (std::string version : { "1.0", "1.1" }) {
        std::string body = R"({"n":1})";
        // Connection: close makes the server end the stream after its reply, which is what lets
        // the read below finish.
        std::string request = "POST /invoke/echo HTTP/" + version + "\r\nHost: 127.0.0.1:" + std::to_string(m_port)
            + "\r\nAuthorization: Bearer test-token-123\r\nContent-Type: application/json\r\nConnection: close\r\n"
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({ boost::asio::ip::make_address_v4("127.0.0.1"), m_port });
        timeval wait { .tv_sec = 20, .tv_usec = 0 };
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        boost::asio::write(socket, boost::asio::buffer(request));
        std::string wire;
        boost::system::error_code error;
        boost::asio::read(socket, boost::asio::dynamic_buffer(wire), error);
        // Reading without a completion condition stops only on an error, so end of file is the
        // success case. A timeout would show up as a different error.
        ASSERT_EQ(error, boost::asio::error::eof) << version;

        http::response_parser<http::string_body> parser;
        // Without eager parsing, put would stop after the header and the body would stay unparsed.
        parser.eager(true);
        parser.put(boost::asio::buffer(wire), error);
        ASSERT_FALSE(error) << version << ": " << error.message();
        ASSERT_TRUE(parser.is_done()) << version;
        // Beast writes versions as two digits: 10 for HTTP/1.0, 11 for HTTP/1.1.
        EXPECT_EQ(parser.get().version(), version == "1.0" ? 10 : 11);
        EXPECT_EQ(json::write((*json::read(parser.get().body()))["arguments"]), body);
        std::ostringstream rewritten;
        // Streaming a message makes Beast serialize it, which gives the text the received bytes
        // are compared with.
        rewritten << parser.get();
        EXPECT_EQ(wire, rewritten.str()) << version;
    }
}

TEST_F(ServerFixture, RawBodiesKeepTheirBytesAndHeaders)
{
    // The length is given because the data contains a zero byte; built from the literal alone, the
    // string would end after four bytes instead of six.
    auto reply = post("save_excel_copy", std::string("PK\x03\x04\0\x01", 6),
        { { "Content-Type", "application/octet-stream" }, { "X-Workbook-Name", "Prices.xlsx" } });
    ASSERT_EQ(reply.status, 200);
    auto value = *json::read(reply.body);
    EXPECT_EQ(value["bytes"], true);
    EXPECT_EQ(value["size"], 6);
    EXPECT_EQ(value["workbookName"], "Prices.xlsx");
}

// Sends each router case through a real connection, so the listener and the transport must produce
// the status and text that the table lists.
TEST_F(ServerFixture, AnswersTheRoutersTableOverHttp)
{
    int runs = 0;
    for (const RouterCase& c : router_cases()) {
        // The case's readiness picks the server: the one with a handler, or the one that stays in
        // its starting state.
        uint16_t port = c.readiness == Readiness::Ready ? m_port : m_starting->port();
        std::string head = c.method + " " + c.target + " HTTP/1.1\r\nHost: " + with_port(c.host, port) + "\r\n";
        if (auto bearer = authorization(c.token))
            head += "Authorization: " + *bearer + "\r\n";
        if (c.origin)
            head += "Origin: " + with_port(*c.origin, port) + "\r\n";
        // Declares the full length even when only half is sent, so a half-sent case leaves the
        // server short of what it was promised.
        if (!c.body.empty())
            head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n";
        head += "\r\n";
        std::optional<std::string> body = c.sent == Sent::Half ? c.body.substr(0, c.body.size() / 2) : c.body;
        // exchange hands over the body on the first call and nullopt on the next, which ends the
        // sending.
        auto reply = send_in_pieces(
            port, head, [&] { return std::exchange(body, std::nullopt); },
            c.sent == Sent::Half ? AfterPieces::StopSending : AfterPieces::KeepSending);
        EXPECT_EQ(reply.status, c.status) << c.label << ": " << reply.body;
        EXPECT_TRUE(reply.body.starts_with(c.text)) << c.label << ": " << reply.body;
        if (c.runs) {
            ++runs;
            // Drops the eight characters of "/invoke/", so "/invoke/echo" leaves "echo".
            EXPECT_EQ(reply.json()["command"], c.target.substr(8)) << c.label;
        }
    }
    // The handler ran exactly as often as the table says, so no refused case reached it.
    EXPECT_EQ(m_calls.load(), runs);
}

TEST_F(ServerFixture, RefusesARequestOnItsHeadWithoutWaitingForTheBody)
{
    // A hundred megabytes declared and none sent: the answer comes from the head alone.
    std::string head = "POST /invoke/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port)
        + "\r\nContent-Length: 104857600\r\n\r\n";
    auto refused = send_in_pieces(m_port, head, [] { return std::nullopt; });
    // There is no Authorization header, so the missing token decides before the declared size
    // matters.
    EXPECT_EQ(refused.status, 401);
    // The body was never read, so the start of a next request could not be found on this
    // connection.
    EXPECT_EQ(refused.headers["Connection"], "close");

    // A chunked body has no declared length; it is held to the limit as it arrives.
    std::string chunked = "POST /invoke/small HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port)
        + "\r\nAuthorization: Bearer test-token-123\r\nTransfer-Encoding: chunked\r\n\r\n";
    int pieces = 0;
    auto too_large = send_in_pieces(m_port, chunked, [&]() -> std::optional<std::string> {
        if (pieces++ == 3)
            return std::nullopt;
        // 80000 is the chunk size in hexadecimal: 524,288 bytes, or 512 KiB. Two chunks reach 1
        // MiB exactly and the third goes over. No closing zero chunk is sent, so the refusal
        // cannot depend on the body's end.
        return "80000\r\n" + std::string(0x80000, ' ') + "\r\n";
    });
    EXPECT_EQ(too_large.status, 413);
    EXPECT_EQ(too_large.body, "The request body is larger than 1 MiB.");
    EXPECT_EQ(m_calls.load(), 0);
}

TEST_F(ServerFixture, ServesTheEmbeddedPagesWithoutAToken)
{
    auto page = http_request(m_port, "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers["Content-Type"], "text/html; charset=utf-8");
    EXPECT_EQ(page.body, *find_asset("/index.html"));
    // The query is not part of the asset's name; the page is found with it attached.
    EXPECT_EQ(http_request(m_port, "GET", "/panel.html?canvas").status, 200);
    EXPECT_EQ(http_request(m_port, "GET", "/nothing.js").status, 404);
    // Pages need no token, yet a request that names a foreign host is still refused.
    EXPECT_EQ(http_request(m_port, "GET", "/", {}, { { "Host", "attacker.example" } }).status, 403);
}

TEST_F(ServerFixture, EventSocketsNeedTheTokenAndReceiveEventsAndChannels)
{
    EventSocketClient refused(m_port, "/events?window=main&page=p1");
    EXPECT_EQ(refused.status(), 401);
    // The token is right here, so the refusal comes from the Origin alone.
    EventSocketClient foreign(m_port, "/events?token=test-token-123", { { "Origin", "https://evil.example" } });
    EXPECT_EQ(foreign.status(), 403);

    EventSocketClient main(m_port, "/events?token=test-token-123&window=main&page=p1");
    EventSocketClient pane(m_port, "/events?token=test-token-123&window=pane-item&page=p2");
    ASSERT_EQ(main.status(), 101);
    ASSERT_EQ(pane.status(), 101);
    // Registration happens on the UI loop; an event sent before it is simply not seen, so wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    m_server->emit("main", "ampora-open-settings", nullptr);
    // Without a window the event goes to both sockets.
    m_server->emit(std::nullopt, "energy-snapshots-changed", json::Value::object());
    m_server->channel_message("p2", 7, *json::read(R"({"index":0,"message":"hi"})"));

    auto first = *json::read(main.next());
    EXPECT_EQ(first["type"], "event");
    EXPECT_EQ(first["event"], "ampora-open-settings");
    EXPECT_EQ((*json::read(main.next()))["event"], "energy-snapshots-changed");
    // The first message pane sees is the broadcast, which shows that the event for main was not
    // delivered to it.
    EXPECT_EQ((*json::read(pane.next()))["event"], "energy-snapshots-changed");
    // Compares the whole text, so it also fixes the key order and the fact that channel messages
    // carry no event id.
    EXPECT_EQ(
        json::write(*json::read(pane.next())), R"({"type":"channel","channel":7,"data":{"index":0,"message":"hi"}})");
    // Nothing more arrives for main: the channel message was meant for page p2.
    EXPECT_EQ(main.next(200), "");
}

// The context is never run. The port is taken inside start, so the failure comes back from the
// call itself, and first must stay alive to keep the port busy.
TEST(HeadlessServer, ABusyPortIsAClearError)
{
    boost::asio::io_context ui;
    auto first = HeadlessServer::start(ui, { 0, "t" });
    ASSERT_TRUE(first);
    auto second = HeadlessServer::start(ui, { (*first)->port(), "t" });
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message,
        "Port " + std::to_string((*first)->port())
            + " on 127.0.0.1 is already in use. Quit the program using it or set AMPORA_PORT to another port.");
}

TEST(HeadlessServer, TokensAreLongAndFresh)
{
    auto a = HeadlessServer::make_token();
    // 32 bytes are 256 bits; at six bits per character that takes 43 characters without padding.
    EXPECT_EQ(a.size(), 43u);
    EXPECT_NE(a, HeadlessServer::make_token());
    // This alphabet has no +, / or =, so the token can stand in an address or a query without
    // escaping.
    EXPECT_EQ(
        a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
}
