// The capture commands through the real program over its loopback transport: a requested day, a
// one-source refresh and the latest capture against the loopback data proxy and the fake
// companion, with the events the page hears.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/support/companion_answers.h"
#include "tests/support/flock_elsewhere.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

namespace capture_commands {

namespace fs = std::filesystem;
using ampora::fakes::DataProxy;
using ampora::fakes::FakeEnergyProvider;
using ampora::json::Value;
using ampora::testing::EventSocketClient;
using ampora::testing::HttpReply;
using ampora::testing::RunningProgram;

const std::string day = "2026-01-05";
const std::string bundled = "disk-item-energy-capture-2026-12-02T17-00-18.182000000Z";

FakeEnergyProvider& set_up(FakeEnergyProvider& companion, const fs::path& release)
{
    companion.set(".progress", "{\"completed\": 1, \"total\": 2}\n{\"completed\": 2, \"total\": 2}\n");
    companion.set(".hold", release.string());
    return ampora::testing::answer_day_and_board(companion);
}

class CaptureCommands : public ::testing::Test {
protected:
    CaptureCommands()
        : m_proxy(day)
        , m_program({ { "AMPORA_PROXY_BASE", m_proxy.base() },
              { "AMPORA_ENERGY_PROVIDER", set_up(m_companion, release()).program().string() },
              { "ENTSOE_API_KEY", "entsoe-key" } })
    {
    }

    fs::path release() const { return m_folder.path() / "release"; }

    Value ok(const std::string& command, const Value& arguments = Value::object())
    {
        return ampora::testing::answered(m_program, command, arguments);
    }

    std::string refused(const std::string& command, const Value& arguments)
    {
        return ampora::testing::refused(m_program, command, arguments);
    }

    fs::path day_folder(const std::string& requested) const
    {
        return fs::canonical(m_program.app_data()) / "Library/European energy/.pellam/nightly/energy-requests"
            / requested;
    }

    bool free_elsewhere(const std::string& requested) const
    {
        return ampora::testing::lockable_elsewhere(day_folder(requested));
    }

    quillon_lib::library::testing::TempFolder m_folder;
    DataProxy m_proxy;
    FakeEnergyProvider m_companion;
    RunningProgram m_program;
};

TEST_F(CaptureCommands, ARequestedDayIsStoredOnceWithProgressAndOneChangeEvent)
{
    Value workspace = ok("energy_workspace");
    ASSERT_EQ(workspace["captureId"], bundled);
    EventSocketClient events(m_program.port(), "/events?token=" + m_program.token() + "&window=main&page=p1");
    ASSERT_EQ(events.status(), 101);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    auto running = std::async(std::launch::async, [&] {
        return m_program.invoke("request_energy_day", { { "date", day } });
    });
    std::string first = events.next(60'000);
    EXPECT_TRUE(first.ends_with(R"("payload":{"completed":1,"date":"2026-01-05","source":"all","total":2}})")) << first;
    // The capture holds the day: a second request and a refresh of the day are refused at once.
    const std::string busy = "A snapshot request for 2026-01-05 is already in progress";
    EXPECT_EQ(refused("request_energy_day", { { "date", day } }), busy);
    EXPECT_EQ(refused("refresh_energy_source", { { "date", day }, { "source", "storage" } }), busy);
    EXPECT_FALSE(free_elsewhere(day));
    // Other library commands go on meanwhile.
    EXPECT_EQ(ok("list_energy_snapshots").size(), 1u);

    quillon_lib::library::testing::write_file(release(), "");
    HttpReply reply = running.get();
    ASSERT_EQ(reply.status, 200) << reply.body << m_program.printed();
    Value stored = reply.json();
    std::string id = stored["captureId"].get<std::string>();
    EXPECT_TRUE(id.starts_with("disk-item-energy-capture-day-2026-01-05-")) << id;
    EXPECT_EQ(stored["snapshot"]["requestedDay"], day);
    EXPECT_TRUE(free_elsewhere(day));

    std::vector<std::string> later;
    for (std::string message = events.next(5000); !message.empty(); message = events.next(1000))
        later.push_back(message);
    ASSERT_FALSE(later.empty());
    EXPECT_TRUE(later.back().find(R"("event":"energy-snapshots-changed")") != std::string::npos) << later.back();
    EXPECT_TRUE(later.back().ends_with(R"("payload":{}})")) << later.back();
    EXPECT_EQ(std::ranges::count_if(
                  later, [](const std::string& m) { return m.find("energy-snapshots-changed") != std::string::npos; }),
        1);

    Value list = ok("list_energy_snapshots");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], id);
    EXPECT_EQ(list[0]["requestedDate"], day);

    // One source again, into the stored capture: a new capture beside it.
    Value entry = ok("refresh_energy_source", { { "date", day }, { "source", "storage" }, { "id", id } });
    EXPECT_NE(entry["id"], id);
    EXPECT_EQ(entry["requestedDate"], day);
    EXPECT_EQ(ok("list_energy_snapshots").size(), 3u);
    EXPECT_TRUE(free_elsewhere(day));

    // Failures release the day before they answer and store nothing.
    EXPECT_EQ(refused("refresh_energy_source", { { "date", day }, { "source", "storage" }, { "id", bundled } }),
        "Select the original snapshot day to refresh this source.");
    EXPECT_TRUE(free_elsewhere(day));
    EXPECT_EQ(refused("refresh_energy_source", { { "date", day }, { "source", "storage" }, { "id", "x" } }),
        "Unknown stored energy snapshot");
    EXPECT_TRUE(free_elsewhere(day));
    EXPECT_EQ(refused("refresh_energy_source", { { "date", day }, { "source", "nothing" }, { "id", nullptr } }),
        "This source is unavailable. Check Data sources in Settings.");
    EXPECT_TRUE(free_elsewhere(day));
    EXPECT_EQ(refused("request_energy_day", { { "date", "2026-1-05" } }),
        "The snapshot day must be a valid UTC date through today.");
    EXPECT_EQ(ok("list_energy_snapshots").size(), 3u);

    // The cited capture reads back; archive and delete answer the list.
    Value cited = ok("read_cited_energy_snapshot", { { "project", workspace["projectId"] }, { "id", id } });
    EXPECT_EQ(cited["requestedDay"], day);
    Value archived = ok("set_energy_snapshot_archived", { { "id", id }, { "archived", true } });
    EXPECT_EQ(archived.size(), 3u);
    Value left = ok("delete_energy_snapshots", { { "ids", Value::array({ id }) }, { "activeId", bundled } });
    EXPECT_EQ(left.size(), 2u);
}

TEST_F(CaptureCommands, ADayWithoutReadingsIsStoredAndAnswersWhy)
{
    quillon_lib::library::testing::write_file(release(), "");
    // No board either: nothing but the climate normals reports.
    m_companion.set(".market-board.out", R"({"day": "2026-01-04", "zones": [], "warnings": []})");
    const std::string empty_day = "2026-01-04";
    EventSocketClient events(m_program.port(), "/events?token=" + m_program.token() + "&window=main&page=p1");
    ASSERT_EQ(events.status(), 101);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(refused("request_energy_day", { { "date", empty_day } }),
        "No readings for 2026-01-04. The request details are in Snapshots.");
    bool changed = false;
    for (std::string message = events.next(5000); !message.empty(); message = events.next(1000))
        changed = changed || message.find("energy-snapshots-changed") != std::string::npos;
    EXPECT_TRUE(changed);
    EXPECT_TRUE(free_elsewhere(empty_day));
    Value list = ok("list_energy_snapshots");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0]["requestedDate"], empty_day);
    EXPECT_EQ(list[0]["coverage"], "none");
}

TEST_F(CaptureCommands, UnreadableSettingsEndTheRequestAndFreeTheDay)
{
    ok("energy_workspace");
    quillon_lib::library::testing::write_file(m_program.app_data() / "workspace-settings.json", "{");
    std::string refusal = refused("request_energy_day", { { "date", day } });
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(refusal.find("No readings"), std::string::npos) << refusal;
    EXPECT_TRUE(free_elsewhere(day));
    EXPECT_EQ(ok("list_energy_snapshots").size(), 1u);
}

TEST_F(CaptureCommands, TheLatestCaptureIsOpenedWithoutEvents)
{
    quillon_lib::library::testing::write_file(release(), "");
    EventSocketClient events(m_program.port(), "/events?token=" + m_program.token() + "&window=main&page=p1");
    ASSERT_EQ(events.status(), 101);
    ok("energy_workspace");
    // Each newer latest capture is stored beside the built-in one.
    for (size_t stored = 2; stored <= 3; ++stored) {
        Value workspace = ok("refresh_energy_workspace");
        EXPECT_FALSE(workspace.value("captureId", "").empty());
        EXPECT_TRUE(workspace.contains("countryItems"));
        EXPECT_EQ(ok("list_energy_snapshots").size(), stored);
    }
    EXPECT_EQ(events.next(1000), "");
}

}
