// A turn's agent program (the stand-in, started by the agent host) calls the turn's tool endpoint
// with the URL and token it was handed; the call shows as the run's step and step-done, and the
// endpoint is gone once it is ended.
#include "agent/project/tools/endpoint.h"
#include "tests/fakes/agent_turn_fixture.h"

#include <boost/asio/ip/tcp.hpp>

namespace pellam_agent::testing {
namespace {

TEST_F(AgentTurn, TheAgentProgramCallsTheTurnsToolEndpoint)
{
    auto bound = quillon_lib::snapshot_tools::bind();
    ASSERT_TRUE(bound) << bound.error().message;
    std::string port = bound->host.substr(bound->host.find(':') + 1);
    auto turn = spec("turn-1");
    turn.endpoint_base = bound->url;
    std::string server_file = (home.path() / "data" / "agent" / "mcp" / "turn-1.json").string();
    scenario({ started_line(),
        "call-endpoint " + server_file
            + R"( {"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"no_such_tool"}})",
        "call-endpoint " + server_file + R"( {"jsonrpc":"2.0","id":6,"method":"ping"})", result_line(true) });
    ASSERT_TRUE(start(turn));
    auto endpoint = quillon_lib::snapshot_tools::launch(
        std::move(*bound), { nullptr, "project-1", session_id, "turn-1" }, host, {});

    auto events = follow("turn-1");
    EXPECT_EQ(count<run::event::Step>(events), 1u);
    EXPECT_EQ(count<run::event::StepDone>(events), 1u);
    EXPECT_TRUE(recorded(1, "endpoint HTTP/1.1 200 OK"));
    EXPECT_TRUE(recorded(1,
        R"(endpoint-body {"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown snapshot tool","type":"text"}],"isError":true}})"));
    EXPECT_TRUE(recorded(1, R"(endpoint-body {"id":6,"jsonrpc":"2.0","result":{}})"));

    endpoint.reset();
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    for (int i = 0; i < 200 && !error; ++i) {
        socket.close();
        std::this_thread::sleep_for(20ms);
        socket.connect(
            { boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<uint16_t>(std::stoi(port)) }, error);
    }
    EXPECT_EQ(error, boost::asio::error::connection_refused);
}

}
}
