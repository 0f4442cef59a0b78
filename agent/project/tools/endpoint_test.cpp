// The tool endpoint on real loopback sockets, judged against a run the agent host really started
// (a sleeping child stands in for the agent program).
#include "agent/project/tools/endpoint.h"

#include "agent/host/agent_host.h"
#include "platform/runtime/block_on.h"
#include "platform/uuid/uuid.h"
#include "tests/fakes/sleeping_program.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_folder.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

namespace quillon_lib::snapshot_tools {
namespace {

using namespace std::chrono_literals;
using ampora::json::Value;
using ampora::runtime::block_on;
using ampora::testing::http_request;
using ampora::testing::HttpReply;
using quillon_lib::library::testing::TempFolder;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Exercises the endpoint from outside, with real HTTP requests to a listener that the fixture
// binds, ties to a started run and launches. The order is fixed: the run's spec needs the bound
// address, and requests can be judged only once the run exists. Tests then compare statuses, exact
// bodies and the run's recorded events, or use raw sockets where timing and closing matter.
// Derived fixtures change nothing but the limits. This one id serves as run id, as last segment of
// the request path and as the name of the run's log and server file.
constexpr const char* turn_id = "2b7d4f0e-8c1a-4e55-9f3b-6a0c2d9e1f47";

using pellam_agent::testing::SleepingProgram;

// Each test gets a fresh folder, host, run and port, so nothing recorded by one test shows up in
// another.
struct ToolEndpoint : ::testing::Test {
    TempFolder home;
    // Shared with the host's settings, so that tests can read from here the token they have to
    // send as bearer.
    std::shared_ptr<SleepingProgram> program = std::make_shared<SleepingProgram>();
    std::shared_ptr<pellam_agent::AgentHost> host;
    std::unique_ptr<Endpoint> endpoint;
    uint16_t port = 0;
    // The address with its port, sent as the Host header of each request unless a test replaces
    // it.
    std::string host_text;

    // Empty braces mean the default limits. The derived fixtures override this to pass shorter
    // ones to the same start.
    void SetUp() override { start({}); }

    // The assertions in here leave only this function. Googletest then skips the test body but
    // still runs TearDown, which therefore has to cope with a missing host or endpoint.
    void start(Limits limits)
    {
        // The host keeps its files below home/data, where later tests look for the run's log and
        // server file.
        host = pellam_agent::AgentHost::create(home.path() / "data", {}, SleepingProgram::settings(program));

        auto bound = bind();
        ASSERT_TRUE(bound) << bound.error().message;
        host_text = bound->host;
        port = static_cast<uint16_t>(std::stoi(host_text.substr(host_text.find(':') + 1)));
        EXPECT_EQ(bound->url, "http://" + host_text + "/mcp");

        pellam_agent::run::TurnSpec spec;
        spec.run_id = turn_id;
        spec.project = "project-1";
        spec.working_folder = home.path();
        spec.session = { pellam_agent::run::SessionMode::New, "0f8fad5b-d9cb-469f-a165-70867728950e" };
        // This is why bind comes before the start of the run: the port is not known earlier.
        spec.endpoint_base = bound->url;
        // The name probe is the run's own and belongs to this spec, so finding it in the
        // tools/list answer shows that the list comes from the run.
        spec.tool_specs = { { "probe", "A tool of the run.", Value { { "type", "object" } } } };
        auto started = block_on(host->start_with_api_key(spec, std::nullopt));
        ASSERT_TRUE(started) << started.error().message;
        // The bound listener is moved away here, so its host text and port had to be copied
        // before. The null application makes a call to a known energy tool fail at once, which one
        // of the tests relies on.
        endpoint = launch(std::move(*bound), Context { nullptr, "project-1", "session-1", turn_id }, host, limits);
    }

    // The endpoint goes first, so that no new request reaches the host while it shuts down.
    // Resetting an empty handle does nothing, which covers a start that failed halfway.
    void TearDown() override
    {
        endpoint.reset();
        if (host)
            block_on(host->shutdown(2s));
    }

    // Builds the headers of a valid request and lets the extra ones win.
    std::map<std::string, std::string> headers(std::map<std::string, std::string> extra = {})
    {
        std::map<std::string, std::string> all { { "Host", host_text }, { "Authorization", "Bearer " + program->token },
            { "Content-Type", "application/json" } };
        // Assigning by name replaces a default rather than adding a second header, so a case can
        // send a wrong Host or token in place of the right one.
        for (auto& [name, value] : extra)
            all[name] = value;
        return all;
    }

    HttpReply post(const std::string& body, std::map<std::string, std::string> extra = {})
    {
        return http_request(port, "POST", std::string("/mcp/") + turn_id, body, headers(std::move(extra)));
    }

    // Reads the run's events from the beginning. A failed read marks the test as failed and gives
    // an empty list, so the caller's loops still run.
    std::vector<pellam_agent::run::AgentEvent> events()
    {
        auto page = block_on(host->events(turn_id, 0, 0ns));
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(page);
        return page ? page->events : std::vector<pellam_agent::run::AgentEvent> {};
    }
};

// Several cases carry more than one fault, and the status tells which check came first. A GET of
// "/" without a token gets 404, so the path is judged before token and method; a GET of the right
// path gets 401 without the token and 405 with it.
TEST_F(ToolEndpoint, RefusesInCheckOrderWithEmptyBodies)
{
    const std::string path = std::string("/mcp/") + turn_id;
    // A valid message, so that a refusal with this body comes from the request line or the
    // headers.
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Gives a valid port number that differs from the real one: 54321 becomes 54322, and 65535
    // becomes 1 because 65536 is no port.
    const std::string other_port = "127.0.0.1:" + std::to_string(port == 65535 ? 1 : port + 1);
    struct Case {
        const char* label;
        std::string method, target, body;
        std::map<std::string, std::string> extra;
        int status;
    };
    // The oversized body has 65,537 bytes, one more than the default limit. Two pings in a row are
    // each valid JSON but together not one value, hence 400.
    const std::vector<Case> cases {
        { "origin with a valid token", "POST", path, ping, { { "Origin", "http://127.0.0.1" } }, 403 },
        { "origin before a bad host", "GET", "/", ping, { { "Origin", "null" }, { "Host", "localhost" } }, 403 },
        { "localhost", "POST", path, ping, { { "Host", "localhost:" + std::to_string(port) } }, 403 },
        { "another port", "POST", path, ping, { { "Host", other_port } }, 403 },
        { "host before path", "POST", "/", ping, { { "Host", "example.test" } }, 403 },
        { "mcp alone", "POST", "/mcp", ping, {}, 404 },
        { "trailing slash", "POST", path + "/", ping, {}, 404 },
        { "another turn", "POST", "/mcp/other", ping, {}, 404 },
        { "path before token", "GET", "/", ping, { { "Authorization", "" } }, 404 },
        { "no token", "POST", path, ping, { { "Authorization", "" } }, 401 },
        { "lower-case scheme", "POST", path, ping, { { "Authorization", "bearer " + program->token } }, 401 },
        { "scheme alone", "POST", path, ping, { { "Authorization", "Bearer " } }, 401 },
        // A trailing blank is no part of a header's value in HTTP, so the token with one appended is
        // the token itself; one more character is not.
        { "token with a tail", "POST", path, ping, { { "Authorization", "Bearer " + program->token + "0" } }, 401 },
        { "wrong token", "POST", path, ping, { { "Authorization", "Bearer 0123" } }, 401 },
        { "get without a token", "GET", path, "", { { "Authorization", "" } }, 401 },
        { "get with the token", "GET", path, "", {}, 405 },
        { "too large", "POST", path, std::string(65'537, ' '), {}, 413 },
        { "empty body", "POST", path, "", {}, 400 },
        { "two values", "POST", path, ping + ping, {}, 400 },
        { "not json", "POST", path, "{", {}, 400 },
    };
    for (const auto& c : cases) {
        auto reply = http_request(port, c.method, c.target, c.body, headers(c.extra));
        EXPECT_EQ(reply.status, c.status) << c.label;
        // The body stays empty although the content type is set, since the endpoint sends the JSON
        // type with refusals too.
        EXPECT_EQ(reply.body, "") << c.label;
        EXPECT_EQ(reply.headers["Content-Type"], "application/json") << c.label;
    }
    // Refusals leave no trace on the run.
    EXPECT_TRUE(std::ranges::none_of(events(),
        [](const auto& event) { return std::holds_alternative<pellam_agent::run::event::Step>(event.kind); }));
}

// The counterpart to the 413 case above: a body exactly at the limit is still accepted.
TEST_F(ToolEndpoint, PassesAQueryAndTheFullBodySize)
{
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The query is not part of the path comparison, so the turn's path still matches.
    auto reply = http_request(port, "POST", std::string("/mcp/") + turn_id + "?session=x", ping, headers());
    EXPECT_EQ(reply.status, 200);
    // The ping has 40 characters, so 65,496 blanks fill it up to 65,536. JSON allows blanks after
    // a value, so the message stays valid.
    std::string padded = ping + std::string(65'536 - ping.size(), ' ');
    reply = post(padded);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"id":1,"jsonrpc":"2.0","result":{}})");
}

// Shows the three kinds of reply: 202 with no body where no answer is due, 200 with an error
// object for a protocol error, and 200 with a result marked isError for a failed tool call.
TEST_F(ToolEndpoint, AnswersEachMessage)
{
    struct Case {
        const char* label;
        std::string body;
        int status;
        std::string answer;
    };
    const std::vector<Case> cases {
        { "ping", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", 200, R"({"id":7,"jsonrpc":"2.0","result":{}})" },
        { "ping with a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", 202, "" },
        { "notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, "" },
        { "a response", R"({"jsonrpc":"2.0","id":3,"result":{}})", 202, "" },
        { "a number", "5", 202, "" },
        { "batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 200,
            R"({"error":{"code":-32600,"message":"Batches are not supported."},"id":null,"jsonrpc":"2.0"})" },
        { "unknown method", R"({"jsonrpc":"2.0","id":"r","method":"resources/list"})", 200,
            R"({"error":{"code":-32601,"message":"Method not found."},"id":"r","jsonrpc":"2.0"})" },
        { "tool list", R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", 200,
            R"({"id":2,"jsonrpc":"2.0","result":{"tools":[{"description":"A tool of the run.",)"
            R"("inputSchema":{"type":"object"},"name":"probe"}]}})" },
        { "tool call with a null id", R"({"jsonrpc":"2.0","id":null,"method":"tools/call"})", 202, "" },
        { "tool call without a name", R"({"jsonrpc":"2.0","id":"c","method":"tools/call"})", 200,
            R"({"id":"c","jsonrpc":"2.0","result":{"content":[{"text":"Unknown snapshot tool","type":"text"}],)"
            R"("isError":true}})" },
        { "tool call with an object id", R"({"jsonrpc":"2.0","id":{"z":[1,"\u00e9"],"a":null},"method":"tools/call"})",
            200,
            R"({"id":{"z":[1,"é"],"a":null},"jsonrpc":"2.0","result":{"content":[{"text":"Unknown snapshot tool",)"
            R"("type":"text"}],"isError":true}})" },
    };
    for (const auto& c : cases) {
        auto reply = post(c.body);
        EXPECT_EQ(reply.status, c.status) << c.label;
        EXPECT_EQ(reply.body, c.answer) << c.label;
    }
}

// A version the endpoint knows is echoed. An unknown one, a number in place of a string, or no
// params at all gets 2025-11-25 and not an error.
TEST_F(ToolEndpoint, InitializeChoosesAVersionAndGivesItsInstructions)
{
    struct Case {
        std::string params;
        std::string version;
    };
    // Each fragment brings its own leading comma, so the empty one still yields valid JSON,
    // without params.
    const std::vector<Case> cases {
        { R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18" },
        { R"(,"params":{"protocolVersion":"2024-11-05"})", "2025-11-25" },
        { R"(,"params":{"protocolVersion":20250618})", "2025-11-25" },
        { "", "2025-11-25" },
    };
    for (const auto& c : cases) {
        auto reply = post(R"({"jsonrpc":"2.0","id":1,"method":"initialize")" + c.params + "}");
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body,
            R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
            R"("instructions":"Manage the local Ampora snapshot library. Use returned source IDs and observation )"
            R"(dates when describing a capture.","protocolVersion":")"
                + c.version + R"(","serverInfo":{"name":"pellam","title":"Pellam","version":"0.1.0"}}})");
    }
}

// Two calls run at the same time, and their events must not be mixed up: each outcome has to
// belong to a step with the same tool use id.
TEST_F(ToolEndpoint, ConcurrentCallsKeepTheirOwnEvents)
{
    // Puts the id into the argument n as well, because the recorded step shows the input, by which
    // the test tells the two calls apart.
    auto call = [this](std::string id) {
        return post(R"({"jsonrpc":"2.0","id":")" + id
            + R"(","method":"tools/call","params":{"name":"no_such_tool","arguments":{"n":")" + id + R"("}}})");
    };
    // The async policy forces a thread of its own for each call. With the default policy they
    // could run one after the other, inside get.
    auto first = std::async(std::launch::async, call, "a");
    auto second = std::async(std::launch::async, call, "b");
    // Waiting for both answers before reading the events makes sure that both calls are over.
    EXPECT_EQ(first.get().json()["result"]["isError"], true);
    EXPECT_EQ(second.get().json()["result"]["isError"], true);

    std::map<std::string, std::string> input_of_step;
    std::set<std::string> done;
    // Steps and outcomes of the two calls may interleave, so they are matched by id and not by
    // position. What must hold is that a step comes before its own outcome.
    for (const auto& event : events()) {
        if (auto* step = std::get_if<pellam_agent::run::event::Step>(&event.kind)) {
            EXPECT_EQ(step->tool, "no_such_tool");
            input_of_step[step->tool_use_id] = step->input.at("n").get<std::string>();
        } else if (auto* finished = std::get_if<pellam_agent::run::event::StepDone>(&event.kind)) {
            EXPECT_TRUE(input_of_step.contains(finished->tool_use_id));
            EXPECT_TRUE(finished->is_error);
            EXPECT_EQ(finished->output, "Unknown snapshot tool");
            done.insert(finished->tool_use_id);
        }
    }
    // Had both calls received the same tool use id, the map would hold one entry instead of two.
    ASSERT_EQ(input_of_step.size(), 2u);
    EXPECT_EQ(done.size(), 2u);
    std::set<std::string> inputs;
    for (auto& [id, input] : input_of_step) {
        // Parsing the id and writing it out again must give the same text, so it is a UUID in its
        // usual form.
        EXPECT_EQ(ampora::Uuid::parse(id).value().to_string(), id);
        inputs.insert(input);
    }
    EXPECT_EQ(inputs, (std::set<std::string> { "a", "b" }));
}

// A call that fails before anything runs still leaves its step and its outcome in the run's log, each
// on its own line, in the run's order, as the run holds them.
TEST_F(ToolEndpoint, CallsThatFailAtOnceLeaveTheirStepsAndOutcomesInTheLog)
{
    struct Case {
        const char* label;
        std::string tool;
        std::string answer;
    };
    // The two ways to fail before a tool runs: the first name is in no table entry, the second is
    // known but the context has no application.
    const std::vector<Case> cases {
        { "unknown tool", "no_such_tool", "Unknown snapshot tool" },
        { "tool with nothing to run it", "list_energy_snapshots",
            "The energy tools are not available in this program." },
    };
    for (const auto& c : cases) {
        auto reply = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + c.tool
            + R"(","arguments":{"n":1}}})");
        EXPECT_EQ(reply.json()["result"]["content"][0]["text"], c.answer) << c.label;
        EXPECT_EQ(reply.json()["result"]["isError"], true) << c.label;
    }

    std::string log = quillon_lib::library::testing::read_file(
        home.path() / "data" / "agent" / "runs" / (std::string(turn_id) + ".jsonl"));
    std::vector<std::string> lines;
    // Collects the pieces that end in a line feed: "a\nb\n" gives a and b. A last piece without
    // one would be left out, which is why the test also checks how the log ends.
    for (size_t from = 0, lf; (lf = log.find('\n', from)) != std::string::npos; from = lf + 1)
        lines.push_back(log.substr(from, lf - from));
    EXPECT_TRUE(log.ends_with('\n'));
    auto stored = events();
    ASSERT_EQ(lines.size(), stored.size());
    // Parsing the line and dumping it again evens out spacing, so the comparison is about content.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(pellam_agent::run::event_json(stored[i]).dump(), Value::parse(lines[i]).dump()) << i;

    std::vector<std::pair<std::string, std::string>> calls;
    // The bound is written as i + 1 < size so that the next event can be read, and so that an
    // empty list does not wrap around as size() - 1 would.
    for (size_t i = 0; i + 1 < stored.size(); ++i) {
        auto* step = std::get_if<pellam_agent::run::event::Step>(&stored[i].kind);
        if (!step)
            continue;
        // The calls were sent one after the other, so the outcome has to be the very next event
        // after its step.
        auto* done = std::get_if<pellam_agent::run::event::StepDone>(&stored[i + 1].kind);
        ASSERT_NE(done, nullptr) << step->tool;
        EXPECT_EQ(done->tool_use_id, step->tool_use_id);
        EXPECT_EQ(step->input, (Value { { "n", 1 } }));
        calls.emplace_back(step->tool, done->output.value_or(""));
    }
    EXPECT_EQ(calls,
        (std::vector<std::pair<std::string, std::string>> { { "no_such_tool", "Unknown snapshot tool" },
            { "list_energy_snapshots", "The energy tools are not available in this program." } }));
}

// The token is good only as long as its run: the same request that got 200 gets 401 afterwards,
// though the endpoint is still listening.
TEST_F(ToolEndpoint, ARequestAfterItsRunEndsIsRefused)
{
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    ASSERT_EQ(post(ping).status, 200);
    host->stop(turn_id);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // The end of the run may take a moment to show, so the ping is repeated every 50 ms until the
    // status changes or 20 seconds have passed. The request comes first in the condition, so
    // status holds the latest answer when the loop ends.
    while ((status = post(ping).status) == 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(status, 401);
}

// A raw connection that can send a request and wait for the peer's answer or close.
struct RawConnection {
    // Must stay above the socket, which is built from it and has to be destroyed before it.
    asio::io_context io;
    tcp::socket socket { io };

    // Returns the error instead of throwing, because one test waits for the connection to be
    // refused.
    boost::system::error_code connect(uint16_t port)
    {
        boost::system::error_code error;
        socket.connect({ asio::ip::make_address_v4("127.0.0.1"), port }, error);
        return error;
    }

    void send(const std::string& text) { asio::write(socket, asio::buffer(text)); }

    // Everything until the peer closes, or what came within `wait` when it does not.
    std::string read_until_closed(std::chrono::milliseconds wait)
    {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + wait;
        // Without this a silent peer would hold read_some forever and the deadline would never be
        // looked at.
        socket.non_blocking(true);
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            boost::system::error_code error;
            size_t n = socket.read_some(asio::buffer(buffer), error);
            // Nothing has arrived yet, which is no failure; the short sleep keeps the loop from
            // spinning.
            if (error == asio::error::would_block) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            // An orderly end and a reset both count as closed, and the text received up to then is
            // returned without a mark.
            if (error)
                return got;
            got.append(buffer, n);
        }
        // The mark separates the outcomes: "" is a connection closed without a byte, "<open>" one
        // that is silent but alive, and an answer followed by the mark one that was kept open
        // after replying. A second call carries on where this one stopped.
        return got + "<open>";
    }
};

TEST_F(ToolEndpoint, EndingClosesTheListenerAndEveryConnection)
{
    RawConnection held;
    ASSERT_FALSE(held.connect(port));
    // A request answered on the connection first, so it is surely being served.
    held.send("POST /mcp/" + std::string(turn_id) + " HTTP/1.1\r\nHost: " + host_text + "\r\nAuthorization: Bearer "
        + program->token + "\r\nContent-Length: 2\r\n\r\n{}");
    endpoint->end();
    std::string got = held.read_until_closed(10s);
    // Whatever was answered before the close is accepted; what fails the test is a connection
    // still open after ten seconds.
    EXPECT_EQ(got.find("<open>"), std::string::npos) << got;

    RawConnection late;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    boost::system::error_code refused;
    // An error code is false on success, so the loop goes on as long as connecting still works and
    // stops at the first failure.
    while (!(refused = late.connect(port)) && std::chrono::steady_clock::now() < deadline) {
        // A connected socket cannot connect again; once closed, it is opened anew by the next
        // attempt.
        late.socket.close();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(refused, asio::error::connection_refused);
}

// The protocol SDK's own client, as the agent programs use it, reads the run's server file and
// calls the endpoint with it unchanged.
TEST_F(ToolEndpoint, TheProtocolSdkClientPasses)
{
    auto server_file = home.path() / "data" / "agent" / "mcp" / (std::string(turn_id) + ".json");
    ASSERT_TRUE(std::filesystem::exists(server_file));
    // The mask keeps the permission bits, which must be exactly 0600: the owner may read and
    // write, nobody else anything.
    EXPECT_EQ(std::filesystem::status(server_file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string folder = std::string(AMPORA_SOURCE_DIR) + "/tests/mcp_client";
    // Checked first, so that a missing package gives this hint instead of an error from node.
    ASSERT_TRUE(std::filesystem::exists(folder + "/node_modules/@modelcontextprotocol/sdk"))
        << "scripts/setup installs the client's packages";
    // The single quotes keep paths with blanks together, and 2>&1 is needed because popen passes
    // on standard output alone. The last argument is the sentence an unknown tool is answered
    // with.
    std::string command = "node '" + folder + "/check.mjs' '" + server_file.string() + "' 'Unknown snapshot tool' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[1024];
    // fread returns 0 at the end of the output, so the loop runs until the child has closed its
    // side.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // Waits for the child and gives its exit status, so 0 means that the script ran through and
    // reported success.
    EXPECT_EQ(::pclose(pipe), 0) << output;
    // The blank before the 0 matters: without it "10 failed" would match as well.
    EXPECT_NE(output.find(" 0 failed"), std::string::npos) << output;
}

struct ShortLimits : ToolEndpoint {
    // The long head time keeps idle connections from expiring during a test, so that a close there
    // is due to the cap of two. The body size keeps its default.
    void SetUp() override { start({ .head_time = 30s, .body_time = 300ms, .connections = 2 }); }
};

TEST_F(ShortLimits, ASlowBodyTimesOut)
{
    RawConnection slow;
    ASSERT_FALSE(slow.connect(port));
    // Announces 40 bytes and sends 10, so the endpoint waits for 30 that never come until the 300
    // ms are over.
    slow.send("POST /mcp/" + std::string(turn_id) + " HTTP/1.1\r\nHost: " + host_text + "\r\nAuthorization: Bearer "
        + program->token + "\r\nContent-Length: 40\r\n\r\n{\"jsonrpc\"");
    std::string got = slow.read_until_closed(10s);
    EXPECT_TRUE(got.starts_with("HTTP/1.1 408 ")) << got;
}

// Connections that send nothing cannot hold the agent up: at the cap the oldest of them is closed for a newcomer.
TEST_F(ToolEndpoint, AnAuthorisedCallIsAnsweredWhileFortyIdleConnectionsAreOpen)
{
    std::vector<std::unique_ptr<RawConnection>> idle;
    // The 40 idle connections and the ping make 41, nine above the default cap of 32, so the
    // oldest ones have to go.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawConnection>());
        ASSERT_FALSE(idle.back()->connect(port));
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").status, 200);
    // One second is far below the default head time of ten, so the ping cannot owe its answer to
    // idle connections running out of time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // The first ones went to make room; the newest are still open.
    EXPECT_EQ(idle.front()->read_until_closed(2s), "");
    EXPECT_EQ(idle.back()->read_until_closed(100ms), "<open>");
}

TEST_F(ShortLimits, AtTheCapTheOldestConnectionWithoutAHeadMakesRoom)
{
    RawConnection first;
    RawConnection second;
    ASSERT_FALSE(first.connect(port));
    ASSERT_FALSE(second.connect(port));
    std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Sent from another thread, so that the wait for it can be limited to one second. Both places
    // are taken at this point.
    auto third = std::async(std::launch::async, [&] { return post(ping).status; });
    ASSERT_EQ(third.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(third.get(), 200);
    // The older of the two was closed without a byte, and the younger one was left alone.
    EXPECT_EQ(first.read_until_closed(2s), "");
    EXPECT_EQ(second.read_until_closed(100ms), "<open>");
}

// The head time counts from when a connection starts to wait for a request head, however busy it was before and
// however its head trickles in.
struct ShortHeadTime : ToolEndpoint {
    // Short enough to wait for in a test, while the body time and the cap keep their defaults.
    void SetUp() override { start({ .head_time = 400ms }); }

    // A complete request with the right length, for sending over a connection that stays open
    // between requests.
    std::string ping_request() const
    {
        std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
        return "POST /mcp/" + std::string(turn_id) + " HTTP/1.1\r\nHost: " + host_text + "\r\nAuthorization: Bearer "
            + program->token + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(ping.size())
            + "\r\n\r\n" + ping;
    }
};

TEST_F(ShortHeadTime, ASilentConnectionIsCutOffAtTheHeadTimeAfterItsLastAnswer)
{
    RawConnection fresh;
    ASSERT_FALSE(fresh.connect(port));
    // 200 ms is half the head time, so the connection must still be open; the next read sees it
    // close.
    EXPECT_EQ(fresh.read_until_closed(200ms), "<open>");
    EXPECT_EQ(fresh.read_until_closed(2s), "");

    // Requests half the head time apart keep a connection open well past it.
    RawConnection busy;
    ASSERT_FALSE(busy.connect(port));
    // Each read lasts the full 200 ms because the connection stays open, so five rounds take about
    // a second, more than twice the head time. The connection survives only if the time starts
    // afresh after each answer.
    for (int i = 0; i < 5; ++i) {
        busy.send(ping_request());
        std::string got = busy.read_until_closed(200ms);
        ASSERT_TRUE(got.starts_with("HTTP/1.1 200 ") && got.ends_with("<open>")) << i << ": " << got;
    }
    // About 250 ms have passed since the last answer, still below 400. After that the silence has
    // to end in a close.
    EXPECT_EQ(busy.read_until_closed(50ms), "<open>");
    EXPECT_EQ(busy.read_until_closed(2s), "");
}

TEST_F(ShortHeadTime, AHeadThatTricklesInIsCutOffAtTheHeadTime)
{
    RawConnection slow;
    ASSERT_FALSE(slow.connect(port));
    const auto started = std::chrono::steady_clock::now();
    slow.send("POST /mcp/" + std::string(turn_id) + " HTTP/1.1\r\n");
    std::string got = "<open>";
    // A new header line arrives about every 100 ms, so the connection is never silent for 400 ms.
    // If each line restarted the time, the loop would go on for about four seconds and miss the
    // two-second bound below.
    for (int i = 0; i < 40 && got == "<open>"; ++i) {
        slow.send("X-Trickle: " + std::to_string(i) + "\r\n");
        got = slow.read_until_closed(100ms);
    }
    const auto lasted = std::chrono::steady_clock::now() - started;
    // A head that is not complete in time ends in a plain close with no reply, unlike a late body,
    // which gets 408.
    EXPECT_EQ(got, "");
    // The bound lies 50 ms below the head time to allow for small differences in timing.
    EXPECT_GE(lasted, 350ms);
    EXPECT_LT(lasted, 2s);
}

TEST_F(ShortLimits, AtTheCapConnectionsThatShowedTheTokenAreKept)
{
    std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    RawConnection first;
    RawConnection second;
    // Both connections get a full answer to a request with the token and then stay open, so they
    // fill the cap of two.
    for (RawConnection* held : { &first, &second }) {
        ASSERT_FALSE(held->connect(port));
        held->send("POST /mcp/" + std::string(turn_id) + " HTTP/1.1\r\nHost: " + host_text
            + "\r\nAuthorization: Bearer " + program->token + "\r\nContent-Type: application/json\r\nContent-Length: "
            + std::to_string(ping.size()) + "\r\n\r\n" + ping);
        std::string got = held->read_until_closed(500ms);
        EXPECT_TRUE(got.starts_with("HTTP/1.1 200 ") && got.ends_with("<open>")) << got;
    }
    auto third = std::async(std::launch::async, [&] { return post(ping).status; });
    // The timeout is the expected result: neither held connection may be closed for the newcomer,
    // so it has to wait.
    EXPECT_EQ(third.wait_for(500ms), std::future_status::timeout);
    // Frees a place, and the waiting request is then answered normally. The head time of 30
    // seconds rules out that a place came free by itself.
    first.socket.close();
    EXPECT_EQ(third.get(), 200);
}

}
}
