// End to end over the real program's loopback transport: a stand-in Claude Code turn on the energy
// project calls the turn's tool endpoint itself and through the SDK client script, which lists,
// requests, opens, archives and restores captures, reads a stored hourly day for two zones, finds
// inventory records and files a proposal; meanwhile it asks a Bash approval, and the transcript
// streams. The page's events arrive on the /events socket, and the endpoint is gone after the run.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "energy/catalogue/infrastructure/edition.h"
#include "platform/process/filtered_environment.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/support/companion_answers.h"
#include "tests/support/hourly_board.h"
#include "tests/support/key_canary.h"
#include "tests/support/library_folder.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temp_folder.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

namespace energy_tools_turn {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::EventSocketClient;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::write_file;

const std::string day = "2026-01-05";
const std::string hourly_day = "2026-03-14";
const std::string turn_id = "0c3e2f4a-5b6d-4e7f-8a9b-1c2d3e4f5a6b";
const std::string entsoe_base = "http://127.0.0.1:9/api";

ampora::fakes::FakeEnergyProvider& set_up(ampora::fakes::FakeEnergyProvider& companion)
{
    companion.set(".progress", "{\"completed\": 1, \"total\": 1}\n");
    return ampora::testing::answer_day_and_board(companion);
}

std::string say(const std::string& line) { return "say " + line; }

bool port_refuses(uint16_t port)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code failed;
    socket.connect({ boost::asio::ip::make_address_v4("127.0.0.1"), port }, failed);
    return failed == boost::asio::error::connection_refused;
}

class EnergyToolsTurn : public ::testing::Test {
protected:
    EnergyToolsTurn()
        : m_proxy(day)
        , m_program({ { "AMPORA_PROXY_BASE", m_proxy.base() },
              { "AMPORA_ENERGY_PROVIDER", set_up(m_companion).program().string() }, { "ENTSOE_API_KEY", "entsoe-key" },
              { "AMPORA_ENTSOE_API_BASE", entsoe_base }, { "PATH", "/usr/bin:/bin" } })
    {
        m_proxy.answer("entsoe/board?date=" + hourly_day, { 200, ampora::testing::three_zone_board() });
        // The stand-in is found where Claude Code installs itself.
        fs::create_directories(claude().parent_path());
        fs::create_symlink(AMPORA_AGENT_PROGRAM, claude());
    }

    // Every provider key variable holds a canary the turn must never pass on.
    std::map<std::string, std::string> environment()
    {
        std::map<std::string, std::string> made { { "AMPORA_PROXY_BASE", m_proxy.base() },
            { "AMPORA_ENERGY_PROVIDER", set_up(m_companion).program().string() }, { "PATH", "/usr/bin:/bin" } };
        for (std::string_view name : ampora::process::secret_variables) {
            if (name != "SSLKEYLOGFILE")
                m_canaries.push_back(made[std::string(name)] = ampora::testing::canary());
        }
        return made;
    }

    fs::path claude() const { return m_program.home() / ".local/bin/claude"; }
    fs::path app_data() const { return fs::canonical(m_program.app_data()); }
    fs::path server_file() const { return app_data() / "agent" / "mcp" / (turn_id + ".json"); }

    Value ok(const std::string& command, const Value& arguments = Value::object())
    {
        return ampora::testing::answered(m_program, command, arguments);
    }

    std::vector<std::string> record() const
    {
        std::vector<std::string> lines;
        std::istringstream text(read_file(claude().string() + ".record.1"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // The session of the chat the turn answers, its pending message from the page.
    std::string add_session(const fs::path& root)
    {
        write_file(root / "European energy" / "Sessions" / "talk.json",
            R"({"provider":"claude","instructions":"","template":"","attachments":[],"pending":")" + turn_id
                + R"(","messages":[{"role":"user","text":"Storage?","sourceInputs":[],"context":null}]})");
        Value info = ok("library_info");
        for (auto it = info["paths"].begin(); it != info["paths"].end(); ++it) {
            if (it.value().get<std::string>().ends_with("Sessions/talk.json"))
                return it.key();
        }
        return "";
    }

    quillon_lib::library::testing::TempFolder m_folder;
    std::vector<std::string> m_canaries;
    ampora::fakes::DataProxy m_proxy;
    ampora::fakes::FakeEnergyProvider m_companion;
    RunningProgram m_program;
};

TEST_F(EnergyToolsTurn, AClaudeTurnUsesEveryEnergyToolThroughItsEndpoint)
{
    Value workspace = ok("energy_workspace");
    std::string bundled = workspace["captureId"];
    std::string project = workspace["projectId"];
    // The day is stored before the turn reads it.
    ASSERT_EQ(ok("energy_hourly_day", { { "day", hourly_day }, { "refresh", false } })["zones"].size(), 3u);
    Value info = ok("library_info");
    fs::path root = info["root"].get<std::string>();
    std::string session = add_session(root);
    ASSERT_FALSE(session.empty()) << info.dump();

    auto original = quillon_lib::library::infrastructure::original("jrc-hydro:H1");
    ASSERT_TRUE(original);
    Value asset = *ampora::json::read(quillon_lib::library::infrastructure::asset_text(*original));
    asset["id"] = "wri-gppd:AMPORA-TURN";
    asset["name"] = "Turnplant";
    asset["kind"] = "generation";
    fs::path plan = m_folder.path() / "plan.json";
    fs::path out = m_folder.path() / "out.json";
    write_file(plan,
        ampora::json::write(
            Value { { "date", day }, { "openId", bundled }, { "hourlyDay", hourly_day }, { "zones", { "DE-LU", "FR" } },
                { "query", "hydro no" }, { "asset", asset }, { "reason", "Seen in the operator's register." } }));

    std::string make = R"({"command":"make","description":"Build"})";
    std::string script = std::string(AMPORA_SOURCE_DIR) + "/tests/mcp_client/energy_tools.mjs";
    std::vector<std::string> scenario = { "expect 5000", "expect 5000",
        say(R"({"type":"system","subtype":"init","session_id":"s-1","model":"claude-x"})"),
        "call-endpoint " + server_file().string()
            + R"( {"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"list_energy_snapshots","arguments":{}}})",
        "run " + ampora::testing::program_on_path("node").string() + " " + script + " " + server_file().string() + " "
            + plan.string() + " " + out.string(),
        say(R"({"type":"assistant","message":{"id":"m-t1","content":[{"type":"tool_use","id":"t1","name":"Bash","input":)"
            + make + "}]}}"),
        say(R"({"type":"control_request","request_id":"c1","request":{"subtype":"can_use_tool","tool_name":"Bash","input":)"
            + make + "}}"),
        "expect 120000",
        say(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok","is_error":false}]}})"),
        say(R"({"type":"result","subtype":"success","is_error":false,"result":"Done.","session_id":"s-1"})"),
        "expect 5000", "exit 0" };
    std::string text;
    for (const auto& line : scenario)
        text += line + "\n";
    write_file(claude().string() + ".scenario.1", text);

    EventSocketClient events(m_program.port(), "/events?token=" + m_program.token() + "&window=main&page=p1");
    ASSERT_EQ(events.status(), 101);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Value request = { { "turnId", turn_id }, { "project", project }, { "session", session }, { "root", root.string() },
        { "attachments", Value::array() }, { "provider", "claude" }, { "access", "ask" },
        { "prompt", "Compare the storage of the requested day." } };
    auto started = m_program.invoke("start_project_turn", { { "request", request } });
    ASSERT_EQ(started.status, 200) << started.body << m_program.printed();
    auto transcript = std::async(std::launch::async, [&] {
        return m_program.invoke("project_turn_transcript", { { "turnId", turn_id }, { "progress", "__CHANNEL__:7" } },
            { { "x-ampora-page", "p1" } });
    });

    // The Bash request waits for the person; meanwhile the endpoint serves the turn.
    Value approvals;
    for (int i = 0; i < 600 && approvals.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        approvals = ok("project_approvals", { { "turnId", turn_id } });
    }
    ASSERT_EQ(approvals.size(), 1u) << m_program.printed();
    EXPECT_EQ(approvals[0]["tool"], "Bash");
    EXPECT_EQ(approvals[0]["reason"], "command");
    std::string url = ampora::json::read(read_file(server_file()))->at("mcpServers").at("pellam").at("url");
    uint16_t port = static_cast<uint16_t>(std::stoi(url.substr(std::string("http://127.0.0.1:").size())));
    Value digest = ok("answer_project_approval",
        { { "turnId", turn_id }, { "approvalId", approvals[0]["approvalId"] }, { "allow", true },
            { "remember", true } });
    EXPECT_TRUE(digest.is_string()) << digest.dump();

    auto finished = transcript.get();
    ASSERT_EQ(finished.status, 200) << finished.body;
    Value read_back = finished.json();
    EXPECT_EQ(read_back["reply"], Value({ { "Ok", "Done." } })) << read_back.dump();
    std::vector<std::string> tools;
    for (const auto& step : read_back["steps"])
        tools.push_back(step["tool"]);
    EXPECT_EQ(std::ranges::count(tools, "list_energy_snapshots"), 2) << read_back.dump();
    EXPECT_EQ(std::ranges::count(tools, "Bash"), 1);

    // The stand-in's own call and the SDK script's calls were all answered.
    auto lines = record();
    EXPECT_NE(std::ranges::find(lines, "endpoint HTTP/1.1 200 OK"), lines.end());
    EXPECT_NE(std::ranges::find(lines, "run-exit 0"), lines.end()) << read_file(claude().string() + ".record.1");
    Value called = *ampora::json::read(read_file(out));
    EXPECT_EQ(called["tools"],
        Value({ "list_energy_snapshots", "request_energy_snapshot", "open_energy_snapshot", "archive_energy_snapshot",
            "restore_energy_snapshot", "read_hourly_readings", "find_infrastructure_assets",
            "propose_infrastructure_asset" }));
    std::map<std::string, Value> answers;
    for (const auto& made : called["calls"]) {
        EXPECT_FALSE(made["isError"].get<bool>()) << made.dump();
        answers[made["name"]]
            = made["isError"].get<bool>() ? Value() : *ampora::json::read(made["text"].get<std::string>());
    }
    std::string requested = answers["request_energy_snapshot"]["captureId"];
    EXPECT_TRUE(requested.starts_with("disk-item-energy-capture-day-2026-01-05-")) << requested;
    EXPECT_EQ(answers["request_energy_snapshot"]["requestedDate"], day);
    EXPECT_EQ(answers["open_energy_snapshot"]["captureId"], bundled);
    EXPECT_EQ(answers["archive_energy_snapshot"], Value({ { "archived", true }, { "id", requested } }));
    EXPECT_EQ(answers["restore_energy_snapshot"], Value({ { "archived", false }, { "id", requested } }));
    Value hourly = answers["read_hourly_readings"];
    EXPECT_EQ(hourly["zones"].size(), 2u);
    EXPECT_TRUE(hourly["zones"].contains("DE-LU") && hourly["zones"].contains("FR")) << hourly.dump();
    EXPECT_EQ(hourly["borders"].size(), 2u);
    EXPECT_EQ(hourly["file"], (app_data() / "Hourly" / (hourly_day + ".json")).string());
    EXPECT_GT(answers["find_infrastructure_assets"]["total"].get<uint64_t>(), 0u);
    std::string proposal = answers["propose_infrastructure_asset"]["proposalId"];
    EXPECT_EQ(answers["propose_infrastructure_asset"]["status"], "pending");

    // The companion the capture ran was told the ENTSO-E address the program was started with.
    EXPECT_NE(m_companion.recorded(".env").find("AMPORA_ENTSOE_API_BASE=" + entsoe_base), std::string::npos)
        << m_companion.recorded(".env");

    // Both captures the turn used are sources of the chat's pending message.
    Value talk = ok("library_session", { { "id", session } });
    EXPECT_EQ(talk["messages"][0]["sourceInputs"], Value({ requested, bundled })) << talk.dump();

    // The page heard the open, the catalogue changes, the proposal and the transcript's progress.
    std::vector<std::string> heard;
    for (std::string message = events.next(5000); !message.empty(); message = events.next(1000))
        heard.push_back(message);
    auto count = [&](const std::string& part) {
        return std::ranges::count_if(heard, [&](const std::string& m) { return m.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count(R"("payload":{"openId":")" + bundled + "\"}"), 1);
    std::string all;
    for (const auto& message : heard)
        all += message.substr(0, 200) + "\n";
    EXPECT_EQ(std::ranges::count_if(heard,
                  [](const std::string& m) {
                      return m.find(R"("event":"energy-snapshots-changed")") != std::string::npos
                          && m.ends_with(R"("payload":{}})");
                  }),
        3)
        << all;
    EXPECT_EQ(count(R"("event":"energy-infrastructure-changed")"), 1);
    EXPECT_GT(count(R"("type":"channel","channel":7)"), 0);

    // The proposal waits for review, and the review accepts it.
    Value changes = ok("infrastructure_revisions", { { "project", project } })["changes"];
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["id"], proposal);
    EXPECT_EQ(changes[0]["state"], "pending");
    auto reviewed = m_program.invoke(
        "review_infrastructure_change", { { "project", project }, { "id", proposal }, { "accept", true } });
    ASSERT_EQ(reviewed.status, 200) << reviewed.body << m_program.printed();
    EXPECT_EQ(ok("infrastructure_revisions", { { "project", project } })["changes"][0]["state"], "accepted");

    // No provider key reached the agent program, a tool answer, the transcript or the run log.
    std::string seen = read_file(app_data() / "agent" / "runs" / (turn_id + ".jsonl")) + read_file(out) + finished.body
        + read_file(claude().string() + ".record.1");
    EXPECT_NE(seen.find("list_energy_snapshots"), std::string::npos);
    for (const auto& key : m_canaries)
        EXPECT_EQ(seen.find(key), std::string::npos) << key;

    // Once the run has ended, so has its endpoint.
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i) {
        refused = port_refuses(port);
        if (!refused)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(refused);
    EXPECT_FALSE(fs::exists(server_file()));
}

}
