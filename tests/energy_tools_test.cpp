// The eight energy tools of a project turn, called through the tool context on a real energy
// project: a table of calls per tool, the page events they send, and the tool list's golden text.
#include "agent/project/tools/context.h"
#include "app/tool_operations.h"
#include "energy/catalogue/catalogue_operations.h"
#include "energy/catalogue/day_request.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/infrastructure/edition.h"
#include "energy/catalogue/infrastructure/jobs.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/hourly/store.h"
#include "library/access.h"
#include "library/library_state.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"
#include "tests/support/app_fixture.h"
#include "tests/support/energy_library.h"
#include "tests/support/golden.h"
#include "tests/support/hourly_board.h"
#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace snapshot_tools = quillon_lib::snapshot_tools;
namespace catalogue = quillon_lib::library::energy;
using ampora::json::Value;

constexpr const char* board_day = "2026-03-14";

// What a library operation answers on the application's library; a refusal fails the test.
template<typename Operation>
auto library_of(ampora::shell::Application& app, Operation operation)
{
    auto done = quillon_lib::library::access(app, std::nullopt, operation);
    if (!done)
        throw std::runtime_error(done.error().message);
    return *done;
}

class EnergyTools : public ::testing::Test {
protected:
    EnergyTools()
        : m_app(ampora::testing::make_test_application(m_link))
        , m_proxy(board_day)
    {
        fs::path data = m_home.path() / "data";
        fs::create_directories(data);
        m_app.set_folders({ data, m_home.path() / "cache" });
        m_app.state().manage(std::make_shared<quillon_lib::library::LibraryState>());
        quillon_lib::register_tool_operations(m_app);
        m_proxy.answer(std::string("entsoe/board?date=") + board_day, { 200, ampora::testing::three_zone_board() });

        m_latest = save(catalogue::testing::capture("2026-03-01T10:00:00.000Z"));
        m_dated = save(catalogue::testing::capture("2026-03-02T10:00:00.000Z", "2026-03-01"));
        fs::path project_folder = data / "Library" / "European energy";
        fs::create_directories(project_folder / "Sessions");
        fs::create_directories(project_folder / ".pellam" / "nightly");
        std::ofstream(project_folder / "Sessions" / "talk.json")
            << R"({"provider":"claude","instructions":"","template":"","attachments":[],"pending":"turn-1",)"
               R"("messages":[{"role":"user","text":"Storage?","sourceInputs":[],"context":null}]})";
        auto snapshot
            = library_of(m_app, [](quillon_lib::library::store::Library& library) { return library.snapshot(); });
        m_session = quillon_lib::library::testing::item_at(snapshot, "Sessions/talk.json");
        m_context = { &m_app, m_project, m_session, "turn-1" };
    }

    std::string save(quillon_lib::energy_snapshot::EnergySnapshot capture)
    {
        auto saved = library_of(
            m_app, [&](quillon_lib::library::store::Library& library) -> ampora::Result<catalogue::Workspace> {
                auto found = TRY(catalogue::project_library(library));
                m_project = found.project;
                return catalogue::save_requested_snapshot(
                    library, found.project, capture, [](auto&&...) -> ampora::Result<void> { return {}; });
            });
        return saved.captureId;
    }

    // The tool's compact answer, or "error: " and its sentence.
    std::string call(std::string_view name, Value arguments, const snapshot_tools::Context* context = nullptr)
    {
        auto outcome = ampora::runtime::block_on((context ? *context : m_context).call(name, std::move(arguments)));
        return outcome ? std::move(*outcome).text() : "error: " + outcome.error().message;
    }

    Value answer(std::string_view name, Value arguments)
    {
        std::string text = call(name, std::move(arguments));
        EXPECT_FALSE(text.starts_with("error: ")) << name << ": " << text;
        return text.starts_with("error: ") ? Value() : *ampora::json::read(text);
    }

    // The events sent since the last look.
    std::vector<std::pair<std::string, Value>> events()
    {
        std::vector<std::pair<std::string, Value>> out;
        auto sent = m_link->events();
        for (size_t i = m_seen; i < sent.size(); ++i)
            out.emplace_back(sent[i].event, sent[i].payload);
        m_seen = sent.size();
        return out;
    }

    std::shared_ptr<ampora::testing::RecordingLink> m_link = std::make_shared<ampora::testing::RecordingLink>();
    quillon_lib::library::testing::TempFolder m_home;
    ampora::shell::Application m_app;
    ampora::fakes::DataProxy m_proxy;
    ampora::fakes::ProxyAt m_proxy_at { m_proxy.base() };
    std::string m_project, m_latest, m_dated, m_session;
    snapshot_tools::Context m_context;
    size_t m_seen = 0;
};

using Events = std::vector<std::pair<std::string, Value>>;

TEST_F(EnergyTools, TheToolListIsTheEightSpecsInOrderWithSortedKeys)
{
    Value list = Value::array();
    for (const auto& spec : snapshot_tools::specs())
        list.push_back({ { "description", spec.description }, { "inputSchema", spec.schema }, { "name", spec.name } });
    std::string text = ampora::json::write(list);
    EXPECT_EQ(text, ampora::json::write_sorted(list));
    std::string pretty = ampora::json::write_sorted_pretty(list) + "\n";
    EXPECT_EQ(pretty, ampora::testing::golden("tests/golden/energy_tool_list.json", pretty));
    std::vector<std::string> names;
    for (const auto& spec : snapshot_tools::specs())
        names.push_back(spec.name);
    EXPECT_EQ(names,
        (std::vector<std::string> { "list_energy_snapshots", "request_energy_snapshot", "open_energy_snapshot",
            "archive_energy_snapshot", "restore_energy_snapshot", "read_hourly_readings", "find_infrastructure_assets",
            "propose_infrastructure_asset" }));
    for (const char* mark : { "feed\u2019s", "Snapshots \u2192 Infrastructure", "million m\u00b3" })
        EXPECT_NE(text.find(mark), std::string::npos) << mark;
}

TEST_F(EnergyTools, UnknownNamesAndArgumentsThatAreNotStrings)
{
    struct Case {
        std::string name;
        Value arguments;
        std::string answer;
    };
    std::vector<Case> cases = {
        { "", Value::object(), "error: Unknown snapshot tool" },
        { "List_energy_snapshots", Value::object(), "error: Unknown snapshot tool" },
        { "open_energy_snapshot", { { "id", 5 } }, "error: Expected id" },
        { "open_energy_snapshot", Value("x"), "error: Expected id" },
        { "archive_energy_snapshot", Value::object(), "error: Expected id" },
        { "restore_energy_snapshot", { { "ID", m_latest } }, "error: Expected id" },
        { "request_energy_snapshot", Value::object(), "error: Expected date" },
        { "request_energy_snapshot", { { "date", "2026-1-05" } },
            "error: The snapshot day must be a valid UTC date through today." },
        { "read_hourly_readings", { { "day", 20260314 } }, "error: Expected day" },
        { "find_infrastructure_assets", { { "query", Value::array() } }, "error: Expected query" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.name, c.arguments), c.answer) << c.name << " " << c.arguments.dump();
    // None of them changed anything or told the page.
    EXPECT_EQ(events(), Events {});
    EXPECT_EQ(answer("list_energy_snapshots", Value::object()).size(), 2u);
}

TEST_F(EnergyTools, ListOpenArchiveAndRestore)
{
    auto rows = catalogue::list_energy_snapshots(m_app);
    ASSERT_TRUE(rows) << rows.error().message;
    Value expected = *ampora::json::read(catalogue::json_text(*rows, ampora::json::KeyOrder::ByName));
    EXPECT_EQ(answer("list_energy_snapshots", Value::object()), expected);
    EXPECT_EQ(answer("list_energy_snapshots", { { "extra", true } }), expected);
    EXPECT_EQ(expected[0]["id"], m_dated);

    // An unknown id gives the catalogue's sentence and tells the page nothing.
    EXPECT_TRUE(call("open_energy_snapshot", { { "id", "disk-item-energy-capture-none" } }).starts_with("error: "));
    EXPECT_EQ(events(), Events {});

    Value opened = answer("open_energy_snapshot", { { "id", m_latest } });
    EXPECT_EQ(events(), (Events { { "energy-snapshots-changed", { { "openId", m_latest } } } }));
    EXPECT_EQ(opened["captureId"], m_latest);
    EXPECT_EQ(opened["capturedAt"], "2026-03-01T10:00:00.000Z");
    EXPECT_TRUE(opened["requestedDate"].is_null());
    EXPECT_EQ(opened["source"]["id"], m_latest);
    EXPECT_TRUE(opened["source"]["path"].get<std::string>().starts_with("Sources/")) << opened.dump();
    EXPECT_EQ(opened["summary"]["id"], m_latest);
    EXPECT_EQ(ampora::json::write(opened), ampora::json::write_sorted(opened));
    Value session
        = library_of(m_app, [&](quillon_lib::library::store::Library& library) { return library.session(m_session); });
    EXPECT_EQ(session["messages"][0]["sourceInputs"], Value::array({ m_latest })) << session.dump();

    Value dated = answer("open_energy_snapshot", { { "id", m_dated } });
    EXPECT_EQ(dated["requestedDate"], "2026-03-01");
    events();

    // Another turn's pending message: the page still opens the capture, the hand-over is refused.
    snapshot_tools::Context other { &m_app, m_project, m_session, "turn-2" };
    EXPECT_EQ(
        call("open_energy_snapshot", { { "id", m_latest } }, &other), "error: This chat turn is no longer active");
    EXPECT_EQ(events(), (Events { { "energy-snapshots-changed", { { "openId", m_latest } } } }));

    EXPECT_EQ(call("archive_energy_snapshot", { { "id", m_latest } }), R"({"archived":true,"id":")" + m_latest + "\"}");
    EXPECT_EQ(events(), (Events { { "energy-snapshots-changed", Value::object() } }));
    EXPECT_TRUE(catalogue::list_energy_snapshots(m_app)->at(1).archived);
    EXPECT_EQ(
        call("restore_energy_snapshot", { { "id", m_latest } }), R"({"archived":false,"id":")" + m_latest + "\"}");
    EXPECT_EQ(events(), (Events { { "energy-snapshots-changed", Value::object() } }));
    EXPECT_FALSE(catalogue::list_energy_snapshots(m_app)->at(1).archived);
}

TEST_F(EnergyTools, ARequestedDayIsCapturedAndHandedOver)
{
    // The day's feeds come from the loopback data proxy.
    std::string answered = call("request_energy_snapshot", { { "date", board_day } });
    ASSERT_FALSE(answered.starts_with("error: ")) << answered;
    Value captured = *ampora::json::read(answered);
    std::string id = captured["captureId"];
    EXPECT_TRUE(id.starts_with(std::string("disk-item-energy-capture-day-") + board_day + "-")) << id;
    EXPECT_EQ(captured["requestedDate"], board_day);
    EXPECT_EQ(captured["source"]["id"], id);
    EXPECT_EQ(captured["summary"]["id"], id);
    // The flow's own change event, and no open.
    Events changes;
    for (auto& [event, payload] : events()) {
        if (event == "energy-snapshots-changed")
            changes.emplace_back(event, payload);
    }
    EXPECT_EQ(changes, (Events { { "energy-snapshots-changed", Value::object() } }));
    Value session
        = library_of(m_app, [&](quillon_lib::library::store::Library& library) { return library.session(m_session); });
    EXPECT_EQ(session["messages"][0]["sourceInputs"], Value::array({ id }));
    EXPECT_EQ(answer("list_energy_snapshots", Value::object()).size(), 3u);
}

TEST_F(EnergyTools, HourlyReadingsAreFetchedOnceStoredAndFiltered)
{
    fs::path file = quillon_lib::energy_hourly::store_dir(m_home.path() / "data") / (std::string(board_day) + ".json");
    Value whole = answer("read_hourly_readings", { { "day", board_day }, { "zones", "DE-LU" } });
    EXPECT_EQ(whole["file"], file.string());
    EXPECT_EQ(whole["zones"].size(), 3u);
    EXPECT_EQ(whole["borders"].size(), 3u);
    EXPECT_TRUE(fs::exists(file));
    size_t fetched = m_proxy.seen().size();

    Value two = answer("read_hourly_readings", { { "day", board_day }, { "zones", { "DE-LU", 7, "FR" } } });
    std::vector<std::string> zones, borders;
    for (auto it = two["zones"].begin(); it != two["zones"].end(); ++it)
        zones.push_back(it.key());
    for (auto it = two["borders"].begin(); it != two["borders"].end(); ++it)
        borders.push_back(it.key());
    EXPECT_EQ(zones, (std::vector<std::string> { "DE-LU", "FR" }));
    EXPECT_EQ(borders, (std::vector<std::string> { "DE-LU>FR", "FR>ES" }));
    EXPECT_EQ(two["day"], board_day);
    EXPECT_EQ(ampora::json::write(two), ampora::json::write_sorted(two));

    // Codes keep their letter case; a refresh given as text is no refresh.
    Value lower
        = answer("read_hourly_readings", { { "day", board_day }, { "zones", { "de-lu" } }, { "refresh", "yes" } });
    EXPECT_TRUE(lower["zones"].empty());
    EXPECT_TRUE(lower["borders"].empty());
    EXPECT_EQ(lower["file"], file.string());
    EXPECT_EQ(m_proxy.seen().size(), fetched);

    // The proxy's board is of another day: no readings, and no error.
    m_proxy.answer("entsoe/board?date=2026-03-13", { 200, ampora::testing::three_zone_board() });
    EXPECT_EQ(call("read_hourly_readings", { { "day", "2026-03-13" } }),
        R"({"day":"2026-03-13","detail":"The provider has no hourly readings for this day.","readings":null})");
    EXPECT_EQ(call("read_hourly_readings", { { "day", "2999-01-01" } }), "error: Choose a UTC day through today.");
}

TEST_F(EnergyTools, InventorySearchAndProposal)
{
    Value all = answer("find_infrastructure_assets", { { "query", "" } });
    uint64_t total = all["total"].get<uint64_t>();
    ASSERT_GT(total, 25u);
    EXPECT_EQ(all["records"].size(), 25u);
    for (Value offset : { Value(-1), Value(2.5), Value("3") })
        EXPECT_EQ(answer("find_infrastructure_assets", { { "query", "" }, { "offset", offset } }), all) << offset;
    Value beyond = answer("find_infrastructure_assets", { { "query", "" }, { "offset", total + 5 } });
    EXPECT_EQ(beyond["records"], Value::array());
    EXPECT_EQ(beyond["total"], total);
    EXPECT_EQ(answer("find_infrastructure_assets", { { "query", "Hydro  NO" } }),
        answer("find_infrastructure_assets", { { "query", "no hydro" } }));
    EXPECT_EQ(events(), Events {});

    auto original = quillon_lib::library::infrastructure::original("jrc-hydro:H1");
    ASSERT_TRUE(original);
    Value asset = *ampora::json::read(quillon_lib::library::infrastructure::asset_text(*original));
    asset["id"] = "wri-gppd:AMPORA-NEW";
    asset["name"] = "Newplant";
    asset["kind"] = "generation";
    Value repd = asset;
    repd["id"] = "repd:AMPORA-NEW";
    const std::string reason = "Seen in the operator's register.";
    EXPECT_TRUE(call("propose_infrastructure_asset", { { "asset", asset }, { "reason", reason } })
                    .starts_with("error: Invalid expectedRevision: "));
    EXPECT_EQ(call("propose_infrastructure_asset", { { "asset", asset }, { "expectedRevision", 0 } }),
        "error: Expected reason");
    EXPECT_EQ(
        call("propose_infrastructure_asset", { { "asset", repd }, { "expectedRevision", 0 }, { "reason", reason } }),
        "error: Enable DESNZ UK REPD in Settings to review this record.");
    EXPECT_TRUE(call("propose_infrastructure_asset", { { "expectedRevision", 0 }, { "reason", reason } })
                    .starts_with("error: Invalid asset: "));
    EXPECT_EQ(events(), Events {});
    auto revisions = [&] {
        return fs::exists(m_home.path() / "data/Library/European energy/.pellam/nightly")
            ? quillon_lib::library::infrastructure::list_changes(m_app, m_project, {}).value_or("")
            : "";
    };
    EXPECT_EQ(revisions().find("AMPORA-NEW"), std::string::npos);

    Value proposed = answer("propose_infrastructure_asset",
        { { "asset", asset }, { "expectedRevision", 0 }, { "reason", reason }, { "extra", 1 } });
    EXPECT_EQ(proposed["review"], "Snapshots \u2192 Infrastructure");
    EXPECT_EQ(proposed["status"], "pending");
    EXPECT_EQ(events(), (Events { { "energy-infrastructure-changed", nullptr } }));
    EXPECT_NE(revisions().find(proposed["proposalId"].get<std::string>()), std::string::npos);
}

}
