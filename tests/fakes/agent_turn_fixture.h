// The fixture of turns through the agent host with the stand-in agent program installed as
// "<temporary HOME>/.local/bin/claude": scenarios per start, records, events followed to the end.
#pragma once

#include "agent/host/agent_host.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/agent_program_seam.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pellam_agent::testing {

using namespace std::chrono_literals;
using ampora::runtime::block_on;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fsys = std::filesystem;

inline constexpr const char* session_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* canary_key = "sk-ant-canary-7f3e";

inline std::string started_line()
{
    return R"(say {"event":{"seq":0,"atMs":0,"type":"started","sessionId":"s","model":null}})";
}
inline std::string text_line(const std::string& text)
{
    return R"(say {"event":{"seq":0,"atMs":0,"type":"text","block":"b","text":")" + text + R"("}})";
}
inline std::string result_line(bool ok)
{
    return std::string(R"(say {"event":{"seq":0,"atMs":0,"type":"result","ok":)") + (ok ? "true" : "false")
        + R"(,"subtype":"x","text":null,"sessionId":null}})";
}

struct AgentTurn : ::testing::Test {
    TempFolder home;
    fsys::path program = home.path() / ".local" / "bin" / "claude";
    std::shared_ptr<HostSettings> settings = std::make_shared<HostSettings>();
    std::shared_ptr<ScenarioSetup> setup = std::make_shared<ScenarioSetup>();
    std::shared_ptr<AgentHost> host;
    int scenarios = 0;

    void SetUp() override
    {
        fsys::create_directories(program.parent_path());
        fsys::create_symlink(AMPORA_AGENT_PROGRAM, program);
        fsys::create_directories(home.path() / "project");
        settings->limits_tick = 50ms;
        settings->term_after_stop = 300ms;
        settings->kill_after_term = 700ms;
        settings->kill_after_exit = 200ms;
        settings->interrupt_wait = 300ms;
        settings->end_soon = 200ms;
        settings->approval_wait = 5s;
        settings->opening_lines_limit = 500ms;
        settings->find_program = [path = program](Harness) -> boost::asio::awaitable<FoundProgram> {
            co_return FoundProgram { path, "/usr/bin:/bin", std::nullopt };
        };
        settings->programs[Harness::Claude] = setup;
        setup->environment = { "HOME=" + home.path().string(), "LANG=C.UTF-8" };
        host = AgentHost::create(home.path() / "data", {}, settings);
    }

    // The next start plays these lines.
    void scenario(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        write_file(program.string() + ".scenario." + std::to_string(++scenarios), text);
    }

    std::vector<std::string> record(int start)
    {
        std::vector<std::string> lines;
        std::ifstream in(program.string() + ".record." + std::to_string(start));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    bool recorded(int start, const std::string& line)
    {
        auto lines = record(start);
        return std::ranges::find(lines, line) != lines.end();
    }

    run::TurnSpec spec(const std::string& id = "turn-1")
    {
        run::TurnSpec made;
        made.run_id = id;
        made.project = "project-1";
        made.working_folder = home.path() / "project";
        made.session = { run::SessionMode::New, session_id };
        made.endpoint_base = "http://127.0.0.1:9/mcp";
        return made;
    }

    ampora::Result<StartAnswer> start(run::TurnSpec turn, std::optional<std::string> key = std::nullopt)
    {
        return block_on(host->start_with_api_key(std::move(turn), std::move(key)));
    }

    // Pages the run's events until its end, as a reader of the turn does.
    std::vector<run::AgentEvent> follow(const std::string& id, std::chrono::seconds limit = 20s)
    {
        std::vector<run::AgentEvent> events;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto page = block_on(host->events(id, events.empty() ? 0 : events.back().seq, 2s));
            EXPECT_TRUE(page.has_value());
            if (!page)
                break;
            events.insert(events.end(), page->events.begin(), page->events.end());
            if (page->ended)
                break;
        }
        return events;
    }

    static run::event::Ended ending(const std::vector<run::AgentEvent>& events)
    {
        EXPECT_FALSE(events.empty());
        if (events.empty())
            return {};
        return std::get<run::event::Ended>(events.back().kind);
    }

    template<typename Kind>
    static size_t count(const std::vector<run::AgentEvent>& events)
    {
        return std::ranges::count_if(events, [](const auto& e) { return std::holds_alternative<Kind>(e.kind); });
    }

    std::vector<run::ApprovalView> wait_for_approvals(size_t wanted)
    {
        std::optional<uint64_t> seen;
        for (int i = 0; i < 50; ++i) {
            auto [views, value] = block_on(host->approvals(seen, 200ms));
            if (views.size() >= wanted)
                return views;
            seen = value;
        }
        return {};
    }
};

}
