// The captures' neighbour operations scripted for a test: each answers what the test set (by
// default nothing found, no board, no week) and is written to a log, so a test sees which
// operations a capture asked for and with what. The hourly store's two day questions and the
// futures capture's application run the real code unless a test scripts them.
#pragma once

#include "energy/hourly/extract.h"
#include "energy/hourly/store.h"
#include "energy/snapshot/neighbours.h"
#include "platform/time/clock.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ampora::fakes {

class ScriptedNeighbours final : public quillon_lib::energy_snapshot::Neighbours {
public:
    using BoardInputs = quillon_lib::energy_snapshot::board::BoardInputs;
    using BoardAcquisition = quillon_lib::energy_snapshot::board::BoardAcquisition;
    using Fetched = quillon_lib::energy_snapshot::board::Fetched;
    using Country = quillon_lib::energy_snapshot::Country;
    using Board = quillon_lib::energy_snapshot::generation::Board;
    using Week = quillon_lib::energy_snapshot::generation::Week;
    using Filed = quillon_lib::energy_snapshot::supplemental::Filed;
    using EexCapture = quillon_lib::energy_snapshot::eex::Capture;
    using EnabledSources = quillon_lib::device_settings::EnabledSources;
    using Route = quillon_lib::energy_hourly::Route;

    std::function<BoardAcquisition(BoardInputs&)> on_acquire = [](BoardInputs&) { return BoardAcquisition {}; };
    std::function<BoardAcquisition(BoardInputs&, Fetched)> on_acquire_with
        = [](BoardInputs&, Fetched) { return BoardAcquisition {}; };
    std::function<std::vector<std::string>(const BoardInputs&)> on_record_boards
        = [](const BoardInputs&) { return std::vector<std::string> {}; };
    std::function<Result<json::Value>(const BoardInputs&)> on_assemble
        = [](const BoardInputs&) -> Result<json::Value> { return fail("No market board was scripted."); };
    std::function<Result<Week>(
        std::vector<Country>&, std::string_view, const std::optional<std::vector<Board>>&, const json::Value*)>
        on_attach_week = [](std::vector<Country>&, std::string_view, const std::optional<std::vector<Board>>&,
                             const json::Value*) -> Result<Week> { return Week {}; };
    std::function<Filed(std::string_view, std::optional<std::string_view>)> on_load_supplemental
        = [](std::string_view, std::optional<std::string_view>) { return Filed {}; };
    std::function<EexCapture(std::optional<std::string_view>)> on_capture_eex
        = [](std::optional<std::string_view>) { return EexCapture {}; };
    std::function<std::optional<std::string>(const json::Value&, Route)> on_record
        = [](const json::Value&, Route) { return std::optional<std::string> {}; };
    // Today for the store's day question; the real clock's unless a test sets another.
    const Clock* clock = &Clock::system();

    // "<operation> <argument>" for each call, in the order made (workers may interleave).
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The inputs the capture handed to the board assembly, in call order.
    std::vector<BoardInputs> assembled() const
    {
        std::lock_guard lock(m_mutex);
        return m_assembled;
    }
    // The live-price zone of each supplemental call's settings.
    std::vector<std::string> zones() const
    {
        std::lock_guard lock(m_mutex);
        return m_zones;
    }
    bool called(std::string_view call) const
    {
        auto all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }

    BoardAcquisition acquire(BoardInputs& inputs) override
    {
        log("acquire " + inputs.day);
        return on_acquire(inputs);
    }
    BoardAcquisition acquire_with(BoardInputs& inputs, Fetched published) override
    {
        log("acquire_with " + inputs.day);
        return on_acquire_with(inputs, std::move(published));
    }
    std::vector<std::string> record_boards(const BoardInputs& inputs) override
    {
        log("record_boards " + inputs.day);
        return on_record_boards(inputs);
    }
    Result<json::Value> assemble(const BoardInputs& inputs) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_assembled.push_back(inputs);
        }
        log("assemble " + inputs.day);
        return on_assemble(inputs);
    }
    Result<Week> attach_week(std::vector<Country>& countries, std::string_view day,
        const std::optional<std::vector<Board>>& direct, const json::Value* published) override
    {
        log("attach_week " + std::string(day));
        return on_attach_week(countries, day, direct, published);
    }
    Filed load_supplemental(
        ampora::utc::Day day, const EnabledSources& settings, std::optional<std::string_view> scope) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_zones.emplace_back(settings.zone.code());
        }
        const std::string text = ampora::utc::format_day(day);
        log("load_supplemental " + text + (scope ? " " + std::string(*scope) : std::string()));
        return on_load_supplemental(text, scope);
    }
    EexCapture capture_eex(std::optional<std::string_view> day) override
    {
        log("capture_eex" + (day ? " " + std::string(*day) : std::string()));
        return on_capture_eex(day);
    }
    void apply_eex(EexCapture capture, quillon_lib::energy_snapshot::EnergySnapshot& snapshot) override
    {
        log("apply_eex");
        std::move(capture).apply(snapshot);
    }
    std::optional<std::string> record(const json::Value& board, Route route) override
    {
        auto day = board.is_object() && board.contains("day") && board["day"].is_string()
            ? board["day"].get<std::string>()
            : std::string("?");
        log(std::string("record ") + (route == Route::Direct ? "direct " : "published ") + day);
        return on_record(board, route);
    }
    bool has_reported_hour(const json::Value& board, std::string_view day) override
    {
        return quillon_lib::energy_hourly::has_reported_hour(board, day);
    }
    bool incomplete_day(std::string_view day, std::optional<std::string_view> latest_complete_day) override
    {
        return quillon_lib::energy_hourly::incomplete_day(day, latest_complete_day, *clock);
    }

private:
    void log(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<BoardInputs> m_assembled;
    std::vector<std::string> m_zones;
};

}
