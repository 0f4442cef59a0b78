// The energy sources' share of a dated capture as the captures run it: the market board completed
// from the loopback data proxy and assembled by the fake companion, the futures applied, the week
// from loopback boards and two supplemental workers, written by the snapshot writer.
#include "energy/records/snapshot_json.h"
#include "energy/sources/board_inputs.h"
#include "energy/sources/eex_capture.h"
#include "energy/sources/generation_week.h"
#include "energy/sources/supplemental_load.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/fakes/fake_curl.h"
#include "tests/support/companion_answers.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace quillon_lib::energy_snapshot {
namespace {

namespace json = ampora::json;
using ampora::testing::replaced_all;

supplemental::Reading worker_reading(std::string source, std::string place, uint64_t present)
{
    supplemental::Reading reading;
    reading.source = std::move(source);
    reading.place = std::move(place);
    reading.metric = "demand";
    reading.label = "Gross consumption";
    reading.value = present * 100.0;
    reading.unit = "MWh";
    reading.day = "2026-01-05";
    reading.basis = "UTC day · hourly intervals";
    reading.present = present;
    reading.expected = 24;
    reading.url = "https://source.example/" + reading.source;
    reading.termsUrl = "https://source.example/terms";
    reading.retrievedAt = "2026-01-06T08:00:00.000Z";
    reading.note = "Hourly values.";
    return reading;
}

TEST(EnergySourcesCapture, ADatedCapturesShareOfSubsystemFour)
{
    const std::string day = "2026-01-05";
    ampora::fakes::DataProxy proxy(day);
    for (const char* other : { "2025-12-30", "2025-12-31", "2026-01-01", "2026-01-02", "2026-01-03", "2026-01-04" })
        proxy.serve_day(other);
    ampora::fakes::ProxyAt at(proxy.base());
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(
        ".market-board.out", R"({"day":"2026-01-05","zones":[{"code":"AT"}],"warnings":["from the companion"]})");
    ampora::testing::answer_futures(companion);

    EnergySnapshot snapshot;
    snapshot.capturedAt = "2026-01-06T08:00:00.000000000Z";
    snapshot.requestedDay = day;
    snapshot.countries = { Country { .code = "AT", .name = "Austria", .region = "Central Europe" } };

    std::mutex kept_lock;
    std::vector<std::string> kept;
    energy_hourly::Record record
        = [&](const json::Value& board, energy_hourly::Route route) -> std::optional<std::string> {
        std::lock_guard held(kept_lock);
        kept.push_back(
            board["day"].get<std::string>() + (route == energy_hourly::Route::Published ? " published" : " direct"));
        return std::nullopt;
    };

    board::BoardInputs inputs { .day = day };
    board::BoardAcquisition acquisition = inputs.acquire();
    EXPECT_EQ(acquisition, board::BoardAcquisition {});
    auto assembled = inputs.assemble(record);
    ASSERT_TRUE(assembled) << assembled.error().message;
    snapshot.marketBoard = *assembled;
    json::Value sent = *json::read(companion.recorded(".stdin"));
    EXPECT_EQ(sent["published"]["day"], day);
    EXPECT_EQ(sent["prices"]["date"], day);

    std::move(eex::capture(day)).apply(snapshot);

    auto week = generation::attach_week(snapshot.countries, day, std::nullopt, &*inputs.published, record);
    ASSERT_TRUE(week) << week.error().message;
    snapshot.sources.push_back(week->source);

    std::vector<supplemental::SourceRow> table = {
        { { "energinet" }, device_settings::Source::Energinet, "Energinet",
            [](const supplemental::WorkerCall& call) -> std::vector<supplemental::SourceResponse> {
                return { { std::vector {
                               worker_reading("energinet", "DK1", 24), worker_reading("energinet", "DK2", 23) },
                    "energinet", "Energinet", "https://source.example/energinet?day=" + call.day_text } };
            } },
        { { "copernicusPecd" }, std::nullopt, "Climate normals",
            [](const supplemental::WorkerCall&) -> std::vector<supplemental::SourceResponse> {
                return { { ampora::fail("The source returned no status."), "copernicusPecd", "Climate normals",
                    std::nullopt } };
            } },
    };
    device_settings::EnabledSources settings;
    settings.switches[static_cast<size_t>(device_settings::Source::Energinet)] = true;
    supplemental::Filed filed = supplemental::load(*ampora::utc::parse_day(day), settings, std::nullopt, table);
    snapshot.supplementalReadings = std::move(filed.supplementalReadings);
    std::ranges::move(filed.sources, std::back_inserter(snapshot.sources));
    std::ranges::move(filed.feedResults, std::back_inserter(snapshot.feedResults));

    // Six days were downloaded; the held published board stood for the last.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept.size(), 7u);
    EXPECT_EQ(kept.back(), "2026-01-05 published");
    std::string written = replaced_all(write_snapshot(snapshot, ampora::json::Layout::Pretty), proxy.base(), "{proxy}");
    EXPECT_EQ(written, ampora::testing::golden("tests/golden/energy_sources_capture.json", written));
}

}
}
