// The supplemental load: scoped workers, joined and filed in table order.
#include "energy/sources/supplemental_load.h"

#include "energy/sources/climate_normals.h"
#include "energy/sources/credit_template.h"
#include "energy/sources/elexon.h"
#include "energy/sources/elia.h"
#include "energy/sources/energinet.h"
#include "energy/sources/fingrid.h"
#include "energy/sources/fuel_prices.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/netz_projection.h"
#include "energy/sources/reading_check.h"
#include "energy/sources/reservoir.h"
#include "energy/sources/zenthal_prices.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <thread>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

bool row_selected(
    const SourceRow& row, const device_settings::EnabledSources& settings, std::optional<std::string_view> scope)
{
    if (row.switched_by && !settings.enabled(*row.switched_by))
        return false;
    return !scope || std::ranges::find(row.keys, *scope) != row.keys.end();
}

// The line with its placeholders filled: the day's year and the table's sites as configured.
ampora::Result<std::string> credit_line(const WorkerFacts& facts, std::string_view day)
{
    std::vector<CreditValue> values { { "year", day.substr(0, 4) } };
    for (const SiteFacts& site : credit_sites())
        values.push_back({ site.key, credit_site(site.key) });
    auto filled = fill_credit(facts.attribution, values);
    if (!filled)
        return ampora::fail("The source " + std::string(facts.key) + " has no credit line: " + filled.error().message);
    return filled;
}

std::vector<SourceResponse> failed_row(const SourceRow& row, std::string text)
{
    std::string key = row.keys.empty() ? std::string(row.name) : std::string(row.keys.front());
    return { SourceResponse { ampora::fail(std::move(text)), std::move(key), std::string(row.name), std::nullopt } };
}

std::vector<SourceResponse> zenthal_worker(const WorkerCall& call)
{
    return zenthal::live_price_worker(call.settings.zone, call.day, ampora::Clock::system());
}

std::vector<SourceResponse> netz_worker(const WorkerCall& call)
{
    return netztransparenz::projections_worker(call.day, call.scope, ampora::Clock::system());
}

}

std::string attribution(
    std::string_view key, std::string_view name, std::string_view day, const std::vector<Reading>& readings)
{
    if (const WorkerFacts* facts = worker_of_feed(key)) {
        auto credit = credit_line(*facts, day);
        if (!credit) {
            std::fprintf(stderr, "%s\n", credit.error().message.c_str());
            std::abort();
        }
        return std::move(*credit);
    }
    std::string terms = readings.empty() ? std::string() : readings.front().termsUrl;
    return std::string(name) + ". " + terms;
}

void add_source(std::string_view key, std::string_view name, std::string_view day, std::optional<std::string> url,
    ampora::Result<std::vector<Reading>> result, Filed& filed)
{
    FeedResult feed;
    feed.key = std::string(key);
    feed.sourceUrl = std::move(url);
    feed.status = FeedStatus::Unavailable;
    if (!result) {
        feed.outcome = FeedOutcome::Error;
        feed.detail = result.error().message;
        filed.feedResults.push_back(std::move(feed));
        return;
    }
    std::vector<Reading>& readings = *result;
    bool any = std::ranges::any_of(readings, [](const Reading& reading) { return reading.present > 0; });
    if (!any) {
        feed.outcome = FeedOutcome::NoData;
        feed.detail = std::string(name) + " returned no usable intervals for " + std::string(day) + ".";
        // A source that answers one reading without a value says why in its note.
        if (readings.size() == 1 && !readings.front().note.empty())
            feed.detail += " " + readings.front().note;
        filed.feedResults.push_back(std::move(feed));
        return;
    }
    const Reading& first = readings.front();
    size_t complete = std::ranges::count_if(
        readings, [](const Reading& reading) { return reading.expected > 0 && reading.present == reading.expected; });
    size_t total = readings.size();
    filed.sources.push_back({ .key = std::string(key),
        .name = std::string(name),
        .date = first.day,
        .url = first.url,
        .sample = false,
        .attribution = attribution(key, name, day, readings) });
    feed.status = complete == total ? FeedStatus::Available : FeedStatus::Partial;
    feed.outcome = FeedOutcome::Reported;
    feed.reportedDate = first.day;
    feed.detail = std::string(name) + " · " + std::to_string(complete) + "/" + std::to_string(total)
        + " series have all expected intervals. " + first.note;
    filed.feedResults.push_back(std::move(feed));
    std::ranges::move(readings, std::back_inserter(filed.supplementalReadings));
}

Filed load(ampora::utc::Day day, const device_settings::EnabledSources& settings, std::optional<std::string_view> scope,
    const std::vector<SourceRow>& table)
{
    struct Started {
        const SourceRow* row;
        std::future<std::vector<SourceResponse>> answer;
        std::jthread thread;
        std::optional<std::string> not_started;
    };
    WorkerCall call { day, ampora::utc::format_day(day), settings, scope };
    std::vector<Started> started;
    started.reserve(table.size());
    for (const SourceRow& row : table) {
        if (!row_selected(row, settings, scope))
            continue;
        std::packaged_task<std::vector<SourceResponse>()> task([&row, &call] { return row.worker(call); });
        Started entry { &row, task.get_future(), {}, {} };
        try {
            entry.thread = std::jthread(std::move(task));
        } catch (const std::system_error& error) {
            entry.not_started = "Could not start the " + std::string(row.name) + " request: " + error.what();
        }
        started.push_back(std::move(entry));
    }
    Filed filed;
    for (Started& entry : started) {
        std::vector<SourceResponse> responses;
        if (entry.not_started) {
            responses = failed_row(*entry.row, std::move(*entry.not_started));
        } else {
            entry.thread.join();
            try {
                responses = entry.answer.get();
            } catch (const std::exception& error) {
                responses = failed_row(*entry.row, std::string(entry.row->name) + " failed: " + error.what());
            } catch (...) {
                responses = failed_row(*entry.row, std::string(entry.row->name) + " failed.");
            }
        }
        for (SourceResponse& response : responses)
            add_source(response.key, response.name, call.day_text, std::move(response.url),
                checked_answer(response.key, response.name, std::move(response.result)), filed);
    }
    return filed;
}

ampora::Result<std::vector<SourceRow>> match_workers(
    std::span<const WorkerFacts> table, std::span<const WorkerRegistration> registered)
{
    for (const WorkerRegistration& registration : registered) {
        if (std::ranges::find(table, registration.key, &WorkerFacts::key) == table.end())
            return ampora::fail("The worker " + std::string(registration.key) + " has no row in the source table.");
    }
    std::vector<SourceRow> rows;
    for (const WorkerFacts& facts : table) {
        const auto registration = std::ranges::find(registered, facts.key, &WorkerRegistration::key);
        if (registration == registered.end())
            return ampora::fail("The source table's worker " + std::string(facts.key) + " is not registered.");
        TRY(credit_line(facts, "2000-01-01"));
        std::optional<device_settings::Source> switched_by;
        if (facts.switch_name)
            switched_by = device_settings::source_of(*facts.switch_name);
        rows.push_back({ { facts.feeds.begin(), facts.feeds.end() }, switched_by, facts.name, registration->worker });
    }
    return rows;
}

// One line per worker: the key of its row in the source table and the function that runs it.
std::vector<SourceRow> program_sources()
{
    static const std::array<WorkerRegistration, 10> registered { {
        { "energinet", [](const WorkerCall& call) { return energinet_worker(call.day_text); } },
        { "elexon", [](const WorkerCall& call) { return elexon_worker(call.day_text); } },
        { "copernicusPecd", [](const WorkerCall& call) { return pecd::worker(call.day_text); } },
        { "desnzFuel", [](const WorkerCall& call) { return desnz::worker(call.day_text); } },
        { "energinetGas",
            [](const WorkerCall& call) { return dk_gas::worker(call.day_text, ampora::Clock::system()); } },
        { "nveReservoir", [](const WorkerCall& call) { return nve::worker(call.day_text); } },
        { "elia", [](const WorkerCall& call) { return elia::worker(call.day_text); } },
        { "zenthal", zenthal_worker },
        { "fingrid", [](const WorkerCall& call) { return fingrid::worker(call.day_text); } },
        { "netzProjections", netz_worker },
    } };
    auto rows = match_workers(worker_facts(), registered);
    if (!rows) {
        std::fprintf(stderr, "%s\n", rows.error().message.c_str());
        std::abort();
    }
    return std::move(*rows);
}

}
