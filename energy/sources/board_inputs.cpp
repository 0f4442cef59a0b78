// Completing, keeping and assembling the market board's inputs.
#include "energy/sources/board_inputs.h"

#include "energy/services/fetch.h"
#include "energy/sources/board_document.h"
#include "platform/json/append.h"

#include <future>
#include <system_error>
#include <thread>

namespace quillon_lib::energy_snapshot::board {

namespace json = ampora::json;

namespace {

void append_member(std::string& out, std::string_view key, const std::optional<json::Value>& document)
{
    out += '"';
    out += key;
    out += "\":";
    if (document)
        json::append_value(out, *document);
    else
        out += "null";
    out += ',';
}

}

std::optional<json::Value> BoardAcquisition::dated(
    Fetched fetched, std::string_view label, std::string_view key, std::string_view day)
{
    if (!fetched) {
        errors.push_back(std::string(label) + ": " + fetched.error().message);
        return std::nullopt;
    }
    json::Value& document = *fetched;
    if (document.is_object() && marked_sample(document)) {
        notes.push_back(std::string(label) + " returned sample data.");
        return std::nullopt;
    }
    if (document.is_object()) {
        auto keyed = document.find(key);
        auto zones = document.find("zones");
        if (keyed != document.end() && keyed->is_string() && zones != document.end() && zones->is_array()) {
            if (keyed->get_ref<const std::string&>() == day)
                return std::move(document);
            notes.push_back(
                std::string(label) + " returned " + json::write(*keyed) + " instead of " + std::string(day) + ".");
            return std::nullopt;
        }
    }
    errors.push_back(std::string(label) + " returned an invalid response.");
    return std::nullopt;
}

Fetched fetch_published_board(std::string_view day)
{
    return fetch<json::Value>("entsoe/board?date=" + std::string(day));
}

BoardAcquisition BoardInputs::acquire_parts(const PublishedWorker& worker)
{
    BoardAcquisition acquisition;
    bool prices_stay = prices && prices->is_object() && text_member_is(*prices, "date", day) && !marked_sample(*prices);
    if (!prices_stay) {
        prices.reset();
        prices = acquisition.dated(fetch<json::Value>("power/latest?date=" + day), "Zone prices", "date", day);
    }
    published = acquisition.dated(worker(), "Electricity board", "day", day);
    return acquisition;
}

BoardAcquisition BoardInputs::acquire_with(Fetched published_board)
{
    return acquire_parts([&] { return std::move(published_board); });
}

BoardAcquisition BoardInputs::acquire()
{
    std::packaged_task<Fetched()> task([day = day] { return fetch_published_board(day); });
    std::future<Fetched> board = task.get_future();
    std::jthread worker;
    try {
        worker = std::jthread(std::move(task));
    } catch (const std::system_error&) {
        // No second thread: the board is fetched here once the prices are settled.
        return acquire_parts([&] { return fetch_published_board(day); });
    }
    return acquire_parts([&] { return board.get(); });
}

std::vector<std::string> BoardInputs::record_boards(const energy_hourly::Record& record) const
{
    std::vector<std::string> warnings;
    const std::pair<const std::optional<json::Value>*, energy_hourly::Route> candidates[]
        = { { &published, energy_hourly::Route::Published }, { &direct, energy_hourly::Route::Direct } };
    for (const auto& [board, route] : candidates) {
        if (!*board || !(*board)->is_object() || !text_member_is(**board, "day", day))
            continue;
        if (auto warning = record(**board, route))
            warnings.push_back(std::move(*warning));
    }
    return warnings;
}

std::string BoardInputs::companion_input() const
{
    std::string out = "{";
    append_member(out, "gas", gas);
    append_member(out, "lng", lng);
    append_member(out, "prices", prices);
    append_member(out, "directPrices", directPrices);
    append_member(out, "direct", direct);
    append_member(out, "published", published);
    out += "\"latestDay\":";
    if (latestDay)
        json::append_string(out, *latestDay);
    else
        out += "null";
    out += ",\"day\":";
    json::append_string(out, day);
    out += '}';
    return out;
}

CompanionLimits BoardInputs::default_board_limits()
{
    return { .time = companion_time_limit(), .output = 64 * 1024 * 1024 };
}

ampora::Result<json::Value> BoardInputs::assemble(const energy_hourly::Record& record, CompanionLimits limits) const
{
    std::vector<std::string> warnings = record_boards(record);
    CompanionRun run;
    run.arguments = { "market-board" };
    run.input = companion_input();
    run.limits = limits;
    auto path = companion_path();
    if (!path)
        return std::unexpected(path.error());
    auto answer = run_companion(std::move(run));
    if (!answer)
        return ampora::fail("Could not start the market board reader: " + answer.error().message);
    if (!answer->exited_cleanly())
        return ampora::fail("Could not assemble the saved market board.");
    auto board = json::read(answer->output);
    if (!board)
        return ampora::fail("Invalid saved market board: " + board.error().message);
    if (!board->is_object())
        return ampora::fail("Invalid saved market board: " + json::invalid_type(*board, "a map"));
    json::Value& listed = (*board)["warnings"];
    if (listed.is_array()) {
        for (auto& warning : warnings)
            listed.push_back(std::move(warning));
    }
    return std::move(*board);
}

}
