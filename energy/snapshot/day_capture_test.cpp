#include "energy/records/dated.h"
#include "energy/snapshot/day_capture.h"

#include "energy/services/proxy_settings.h"
#include "tests/fakes/capture_services.h"
#include "tests/fakes/energy_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace quillon_lib::energy_snapshot::dated {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::eex_switched;
using ampora::json::Value;
using Services = ampora::fakes::CaptureServices;

constexpr const char* day = "2026-01-05";

std::set<std::string> asked(const DataProxy& proxy)
{
    std::set<std::string> paths;
    for (const auto& seen : proxy.seen())
        paths.insert(seen.path.substr(std::string("/api/").size()));
    return paths;
}

TEST(RequestedDayCapture, TheScopeChoosesTheWorkersAndRequests)
{
    struct Case {
        std::optional<std::string_view> scope;
        bool eex;
        std::set<std::string> requests;
        std::vector<std::string> calls;
    };
    const std::string dated = std::string("?date=") + day;
    const Case cases[] = {
        { "lng", true, { "alsi/snapshot" + dated }, { "load_supplemental 2026-01-05 lng", "assemble 2026-01-05" } },
        { "electricity", true, { "entsoe/board" + dated, "entsoe/table" + dated },
            { "load_supplemental 2026-01-05 electricity", "assemble 2026-01-05" } },
        { "eex", false, {}, { "load_supplemental 2026-01-05 eex", "record_boards 2026-01-05" } },
        { "eex", true, {},
            { "load_supplemental 2026-01-05 eex", "capture_eex 2026-01-05", "record_boards 2026-01-05", "apply_eex" } },
        { std::nullopt, true,
            { "agsi/snapshot" + dated, "alsi/snapshot" + dated, "power/latest" + dated, "entsoe/table" + dated,
                "entsoe/board" + dated },
            { "load_supplemental 2026-01-05", "capture_eex 2026-01-05", "attach_week 2026-01-05", "assemble 2026-01-05",
                "apply_eex" } },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.scope.value_or("all")) + (item.eex ? " eex on" : " eex off"));
        Services services(day);
        // A board for the capture to keep, so the scope absent does not fail on the assembly.
        services.neighbours.on_assemble = [](const board::BoardInputs&) -> ampora::Result<Value> {
            return Value::parse(R"({"day": "2026-01-05", "zones": []})");
        };
        auto snapshot = capture_scoped(day, eex_switched(item.eex), item.scope, {}, services.neighbours);
        ASSERT_TRUE(snapshot) << snapshot.error().message;
        EXPECT_EQ(asked(services.proxy), item.requests);
        auto calls = services.neighbours.calls();
        std::ranges::sort(calls);
        auto expected = item.calls;
        std::ranges::sort(expected);
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(snapshot->requestedDay, day);
        EXPECT_FALSE(snapshot->countries.empty());
    }
}

TEST(RequestedDayCapture, ScopeLngAssemblesABoardWhoseOnlyFilledInputIsLng)
{
    Services services(day);
    auto snapshot = capture_scoped(day, eex_switched(true), "lng", {}, services.neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    auto assembled = services.neighbours.assembled();
    ASSERT_EQ(assembled.size(), 1u);
    const board::BoardInputs& inputs = assembled[0];
    EXPECT_TRUE(inputs.lng);
    EXPECT_FALSE(inputs.gas || inputs.prices || inputs.directPrices || inputs.direct || inputs.published);
    // No board: the lng feed result stands, and the failure is not the capture's.
    EXPECT_FALSE(snapshot->marketBoard);
    ASSERT_FALSE(snapshot->feedResults.empty());
    EXPECT_EQ(snapshot->feedResults[0].key, "lng");
}

TEST(RequestedDayCapture, ScopeElectricityRunsTheDirectCaptureForElectricityAndAddsItsWarning)
{
    Services services(day);
    ampora::fakes::KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(".out", R"({"warning": "ENTSO-E load for FR: no answer."})");
    services.neighbours.on_load_supplemental = [](std::string_view, std::optional<std::string_view>) {
        supplemental::Filed filed;
        filed.feedResults.push_back(FeedResult { .key = "elia", .detail = "Nothing." });
        return filed;
    };
    auto snapshot = capture_scoped(day, eex_switched(true), "electricity", {}, services.neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_EQ(companion.arguments(), (std::vector<std::string> { day, "electricity" }));
    for (const FeedResult& result : snapshot->feedResults)
        EXPECT_EQ(result.detail.ends_with(" ENTSO-E load for FR: no answer."), result.key == "electricity")
            << result.key << ": " << result.detail;
}

TEST(RequestedDayCapture, ABadDayStartsNothing)
{
    for (const char* bad : { "2026-1-5", "2026-02-30", "9999-01-01", "today", "0001-01-01", "1992-12-31" }) {
        SCOPED_TRACE(bad);
        Services services(day);
        auto snapshot = capture_scoped(bad, eex_switched(true), std::nullopt, {}, services.neighbours);
        ASSERT_FALSE(snapshot);
        EXPECT_EQ(snapshot.error().message, validate_capture_day(bad).error().message);
        EXPECT_TRUE(services.neighbours.calls().empty());
        EXPECT_TRUE(asked(services.proxy).empty());
    }
}

TEST(RequestedDayCapture, AThrowingWorkerFailsOnlyItsCapture)
{
    Services services(day);
    services.neighbours.on_load_supplemental
        = [](std::string_view, std::optional<std::string_view>) -> supplemental::Filed {
        throw std::runtime_error("lost");
    };
    auto failed = capture_scoped(day, eex_switched(false), "lng", {}, services.neighbours);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The supplemental provider worker stopped unexpectedly.");

    services.neighbours.on_load_supplemental
        = [](std::string_view, std::optional<std::string_view>) { return supplemental::Filed {}; };
    EXPECT_TRUE(capture_scoped(day, eex_switched(false), "lng", {}, services.neighbours));
}

TEST(RequestedDayCapture, AFailedAssemblyFailsTheWholeDayOnlyWithoutSupplementalResults)
{
    Services services(day);
    services.neighbours.on_assemble
        = [](const board::BoardInputs&) -> ampora::Result<Value> { return ampora::fail("No board."); };
    auto failed = capture_scoped(day, eex_switched(false), std::nullopt, {}, services.neighbours);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "No board.");

    services.neighbours.on_load_supplemental = [](std::string_view, std::optional<std::string_view>) {
        supplemental::Filed filed;
        filed.feedResults.push_back(FeedResult { .key = "elia", .detail = "Nothing." });
        return filed;
    };
    auto kept = capture_scoped(day, eex_switched(false), std::nullopt, {}, services.neighbours);
    ASSERT_TRUE(kept) << kept.error().message;
    auto electricity = std::ranges::find(kept->feedResults, "electricity", &FeedResult::key);
    ASSERT_NE(electricity, kept->feedResults.end());
    EXPECT_TRUE(electricity->detail.ends_with(" Board reader: No board.")) << electricity->detail;
}

TEST(RequestedDayCapture, TheBoardOnlyCaptureTellsCoverageProblemsAndNotes)
{
    Services services(day);
    services.neighbours.on_acquire = [](board::BoardInputs&) {
        return board::BoardAcquisition { {}, { "Zone prices returned sample data." } };
    };
    services.neighbours.on_assemble = [](const board::BoardInputs&) -> ampora::Result<Value> {
        return Value::parse(R"({"day": "2026-01-05", "mode": "stored-zones",
            "zones": [{"code": "AT", "price": {"value": 80.5}, "demand": {"value": 160}, "generation": {},
                       "fuelMix": {}, "renewableShare": {}}], "borders": [], "countries": []})");
    };
    auto snapshot = capture_scoped(day, eex_switched(true), "marketBoard", {}, services.neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    ASSERT_EQ(snapshot->feedResults.size(), 1u);
    const FeedResult& result = snapshot->feedResults[0];
    EXPECT_EQ(result.key, "marketBoard");
    EXPECT_EQ(result.status, FeedStatus::Partial);
    EXPECT_EQ(result.outcome, FeedOutcome::Reported);
    EXPECT_EQ(result.reportedDate, day);
    EXPECT_EQ(result.sourceUrl, services.proxy.base() + "/entsoe/board?date=2026-01-05");
    EXPECT_TRUE(result.detail.ends_with("Morvane dated electricity board and zone prices (" + services.proxy.base()
        + "/power/latest?date=2026-01-05). Zone prices returned sample data."))
        << result.detail;
    ASSERT_TRUE(snapshot->marketBoard);
    ASSERT_EQ(snapshot->sources.size(), 1u);
    EXPECT_EQ(snapshot->sources[0].key, "marketBoard");
    EXPECT_TRUE(std::ranges::is_sorted(snapshot->countries, std::ranges::less {}, &Country::code));

    services.neighbours.on_assemble
        = [](const board::BoardInputs&) -> ampora::Result<Value> { return ampora::fail("No board."); };
    auto failed = capture_scoped(day, eex_switched(true), "marketBoard", {}, services.neighbours);
    ASSERT_TRUE(failed);
    const FeedResult& none = failed->feedResults.at(0);
    EXPECT_EQ(none.status, FeedStatus::Unavailable);
    EXPECT_EQ(none.outcome, FeedOutcome::Error);
    EXPECT_FALSE(none.reportedDate);
    EXPECT_TRUE(none.detail.ends_with("/power/latest?date=2026-01-05). No board. Zone prices returned sample data."))
        << none.detail;
    EXPECT_FALSE(failed->marketBoard);
    EXPECT_TRUE(failed->sources.empty());
}

}
}
