// Tests of filing worker answers and of the load's order, scope and failing workers.
#include "energy/sources/supplemental_load.h"

#include "energy/sources/national_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using device_settings::Source;

constexpr ampora::utc::Day sample_day
    = std::chrono::year_month_day(std::chrono::year(2025), std::chrono::month(1), std::chrono::day(15));

Reading reading_of(std::string source, uint64_t present, uint64_t expected)
{
    Reading reading;
    reading.source = std::move(source);
    reading.day = "2025-01-15";
    reading.url = "https://example.test/" + reading.source;
    reading.termsUrl = "https://example.test/terms";
    reading.note = "Note.";
    reading.present = present;
    reading.expected = expected;
    return reading;
}

TEST(SupplementalAddSource, FilesOneFeedResultPerCall)
{
    Filed filed;
    add_source("elia", "Elia", "2025-01-15", "https://u", ampora::fail("The source returned no status."), filed);
    add_source("fingrid", "Fingrid", "2025-01-15", std::nullopt,
        std::vector<Reading> { reading_of("fingrid", 0, 24), reading_of("fingrid", 0, 24) }, filed);
    add_source("energinet", "Energinet", "2025-01-15", "https://e",
        std::vector<Reading> {
            reading_of("energinet", 24, 24), reading_of("energinet", 23, 24), reading_of("energinet", 24, 24) },
        filed);
    add_source("other", "Other", "2025-01-15", std::nullopt, std::vector<Reading> { reading_of("other", 1, 1) }, filed);
    ASSERT_EQ(filed.feedResults.size(), 4u);
    EXPECT_EQ(filed.feedResults[0],
        (FeedResult { "https://u", std::nullopt, FeedOutcome::Error, "elia", FeedStatus::Unavailable,
            "The source returned no status." }));
    EXPECT_EQ(filed.feedResults[1],
        (FeedResult { std::nullopt, std::nullopt, FeedOutcome::NoData, "fingrid", FeedStatus::Unavailable,
            "Fingrid returned no usable intervals for 2025-01-15." }));
    EXPECT_EQ(filed.feedResults[2],
        (FeedResult { "https://e", "2025-01-15", FeedOutcome::Reported, "energinet", FeedStatus::Partial,
            "Energinet · 2/3 series have all expected intervals. Note." }));
    EXPECT_EQ(filed.feedResults[3].status, FeedStatus::Available);
    EXPECT_EQ(filed.supplementalReadings.size(), 4u);
    ASSERT_EQ(filed.sources.size(), 2u);
    EXPECT_EQ(filed.sources[0].url, "https://example.test/energinet");
    EXPECT_TRUE(filed.sources[0].attribution.starts_with("Source: Energinet ("));
    EXPECT_EQ(filed.sources[1].attribution, "Other. https://example.test/terms");
    EXPECT_EQ(attribution("elexon", "Elexon", "2025-01-15", {}),
        "Contains BMRS data © Elexon Limited copyright and database right 2025.");
}

// A row whose worker answers one reading after waiting `delay`, counting the calls it gets.
SourceRow row_of(std::vector<std::string_view> keys, std::optional<Source> switched_by, std::chrono::milliseconds delay,
    std::atomic<int>& finished_order, std::vector<int>& finished_at)
{
    size_t slot = finished_at.size();
    finished_at.push_back(-1);
    return { keys, switched_by, keys.front(), [=, &finished_order, &finished_at](const WorkerCall& call) {
                std::this_thread::sleep_for(delay);
                finished_at[slot] = finished_order++;
                std::vector<SourceResponse> responses;
                for (std::string_view key : keys) {
                    if (call.scope && *call.scope != key && keys.size() > 1)
                        continue;
                    responses.push_back({ std::vector<Reading> { reading_of(std::string(key), 1, 1) }, std::string(key),
                        std::string(key), std::nullopt });
                }
                return responses;
            } };
}

TEST(SupplementalLoad, MergesInTableOrderWhileWorkersFinishInReverse)
{
    std::atomic<int> order = 0;
    std::vector<int> finished_at;
    finished_at.reserve(3);
    std::vector<SourceRow> table = {
        row_of({ "energinet" }, Source::Energinet, std::chrono::milliseconds(300), order, finished_at),
        row_of({ "copernicusPecd" }, std::nullopt, std::chrono::milliseconds(150), order, finished_at),
        row_of({ "netzSolar", "netzWindOnshore" }, Source::NetzProjections, std::chrono::milliseconds(0), order,
            finished_at),
    };
    device_settings::EnabledSources settings;
    settings.switches[static_cast<size_t>(Source::Energinet)] = true;
    settings.switches[static_cast<size_t>(Source::NetzProjections)] = true;
    Filed filed = load(sample_day, settings, std::nullopt, table);
    EXPECT_EQ(finished_at, (std::vector<int> { 2, 1, 0 }));
    std::vector<std::string> keys;
    for (const auto& feed : filed.feedResults)
        keys.push_back(feed.key);
    EXPECT_EQ(keys, (std::vector<std::string> { "energinet", "copernicusPecd", "netzSolar", "netzWindOnshore" }));
}

TEST(SupplementalLoad, ScopeAndSwitchesChooseTheRows)
{
    std::atomic<int> order = 0;
    std::vector<int> finished_at;
    finished_at.reserve(3);
    std::vector<SourceRow> table = {
        row_of({ "energinet" }, Source::Energinet, {}, order, finished_at),
        row_of({ "copernicusPecd" }, std::nullopt, {}, order, finished_at),
        row_of({ "netzSolar", "netzWindOnshore" }, Source::NetzProjections, {}, order, finished_at),
    };
    device_settings::EnabledSources off;
    off.switches = {};
    device_settings::EnabledSources on;
    on.switches.fill(true);
    struct Case {
        const device_settings::EnabledSources* settings;
        std::optional<std::string_view> scope;
        std::vector<std::string> keys;
    };
    std::vector<Case> cases = {
        { &off, "energinet", {} },
        { &off, "copernicusPecd", { "copernicusPecd" } },
        { &on, "storage", {} },
        { &on, "netzWindOnshore", { "netzWindOnshore" } },
        { &off, std::nullopt, { "copernicusPecd" } },
    };
    for (const auto& c : cases) {
        Filed filed = load(sample_day, *c.settings, c.scope, table);
        std::vector<std::string> keys;
        for (const auto& feed : filed.feedResults)
            keys.push_back(feed.key);
        EXPECT_EQ(keys, c.keys) << (c.scope ? *c.scope : "all");
    }
}

TEST(SupplementalLoad, AThrowingWorkerIsItsSourcesError)
{
    std::vector<SourceRow> table = {
        { { "elia" }, std::nullopt, "Elia",
            [](const WorkerCall&) -> std::vector<SourceResponse> { throw std::runtime_error("broken row"); } },
        { { "fingrid" }, std::nullopt, "Fingrid",
            [](const WorkerCall&) -> std::vector<SourceResponse> {
                return { { std::vector<Reading> {}, "fingrid", "Fingrid", std::nullopt } };
            } },
    };
    Filed filed = load(sample_day, {}, std::nullopt, table);
    ASSERT_EQ(filed.feedResults.size(), 2u);
    EXPECT_EQ(filed.feedResults[0].key, "elia");
    EXPECT_EQ(filed.feedResults[0].outcome, FeedOutcome::Error);
    EXPECT_EQ(filed.feedResults[0].detail, "Elia failed: broken row");
    EXPECT_EQ(filed.feedResults[1].outcome, FeedOutcome::NoData);
}

TEST(SupplementalLoad, ProgramSourcesStandInTableOrder)
{
    std::vector<std::string_view> keys;
    for (const SourceRow& row : program_sources())
        keys.insert(keys.end(), row.keys.begin(), row.keys.end());
    std::vector<std::string_view> table_keys;
    for (const WorkerFacts& facts : worker_facts())
        table_keys.insert(table_keys.end(), facts.feeds.begin(), facts.feeds.end());
    EXPECT_EQ(keys, table_keys);
    auto rows = program_sources();
    auto netz = std::ranges::find_if(rows, [](const SourceRow& row) { return row.keys.front() == "netzSolar"; });
    ASSERT_NE(netz, rows.end());
    EXPECT_EQ(netz->switched_by, Source::NetzProjections);
}

// The program's registrations and its source table agree; a made-up table shows each way they can differ.
TEST(SupplementalLoad, WorkersMatchTheSourceTableOrFailNamingTheDifference)
{
    EXPECT_EQ(program_sources().size(), worker_facts().size());
    const std::string_view one_feed[] = { "alpha" };
    const std::string_view two_feeds[] = { "beta", "betaGas" };
    auto answer = [](const WorkerCall&) { return std::vector<SourceResponse> {}; };
    const WorkerFacts alpha { "alpha", "elia", "Alpha", "Alpha {year}.", one_feed };
    const WorkerFacts beta { "beta", std::nullopt, "Beta", "Beta.", two_feeds };
    const WorkerRegistration both[] = { { "beta", answer }, { "alpha", answer } };

    const WorkerFacts table[] = { alpha, beta };
    auto rows = match_workers(table, both);
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].keys, std::vector<std::string_view> { "alpha" });
    EXPECT_EQ((*rows)[0].switched_by, Source::Elia);
    EXPECT_EQ((*rows)[1].keys, (std::vector<std::string_view> { "beta", "betaGas" }));
    EXPECT_EQ((*rows)[1].switched_by, std::nullopt);
    EXPECT_EQ((*rows)[1].name, "Beta");

    const WorkerFacts only_alpha[] = { alpha };
    EXPECT_EQ(match_workers(only_alpha, both).error().message, "The worker beta has no row in the source table.");
    const WorkerRegistration only_beta[] = { { "beta", answer } };
    EXPECT_EQ(match_workers(table, only_beta).error().message, "The source table's worker alpha is not registered.");
    const WorkerFacts unknown_placeholder[] = { alpha, { "beta", std::nullopt, "Beta", "Beta {site}.", two_feeds } };
    EXPECT_EQ(match_workers(unknown_placeholder, both).error().message,
        "The source beta has no credit line: The credit line names the unknown placeholder {site}.");
}

TEST(SupplementalAddSource, CreditsFillTheDayAndTheConfiguredSites)
{
    EXPECT_EQ(attribution("fingrid", "Fingrid", "2025-01-15", {}),
        "Source: Fingrid / " + fingrid_site() + ", CC BY 4.0. Ampora converted mean consumption rates to MWh.");
    EXPECT_EQ(attribution("netzWindOffshore", "N", "2025-01-15", {}),
        "Source: the four German transmission system operators via Netztransparenz. Ampora converted reported "
        "average MW to MWh for each control area.");
    EXPECT_EQ(attribution("elexon", "Elexon", "2031-06-30", {}),
        "Contains BMRS data © Elexon Limited copyright and database right 2031.");
}

}
}
