// The program's neighbour operations: the energy sources as they are, and the hourly store's checks.
#include "energy/snapshot/neighbours.h"

#include "energy/catalogue/hourly/extract.h"
#include "energy/catalogue/hourly/store.h"

#include <utility>

namespace quillon_lib::energy_snapshot {

energy_hourly::Record Neighbours::hourly_record()
{
    return [this](const ampora::json::Value& board, energy_hourly::Route route) { return record(board, route); };
}

namespace {

class ProgramNeighbours final : public Neighbours {
public:
    board::BoardAcquisition acquire(board::BoardInputs& inputs) override { return inputs.acquire(); }

    board::BoardAcquisition acquire_with(board::BoardInputs& inputs, board::Fetched published) override
    {
        return inputs.acquire_with(std::move(published));
    }

    std::vector<std::string> record_boards(const board::BoardInputs& inputs) override
    {
        return inputs.record_boards(hourly_record());
    }

    ampora::Result<ampora::json::Value> assemble(const board::BoardInputs& inputs) override
    {
        return inputs.assemble(hourly_record());
    }

    ampora::Result<generation::Week> attach_week(std::vector<Country>& countries, std::string_view day,
        const std::optional<std::vector<generation::Board>>& direct, const ampora::json::Value* published) override
    {
        return generation::attach_week(countries, day, direct, published, hourly_record());
    }

    supplemental::Filed load_supplemental(std::string_view day, const device_settings::EnabledSources& settings,
        std::optional<std::string_view> scope) override
    {
        return supplemental::load(day, settings, scope, supplemental::program_sources());
    }

    eex::Capture capture_eex(std::optional<std::string_view> day) override { return eex::capture(day); }

    void apply_eex(eex::Capture capture, EnergySnapshot& snapshot) override { std::move(capture).apply(snapshot); }

    // The hourly store itself is not built yet: nothing is kept and so nothing can fail to be.
    std::optional<std::string> record(const ampora::json::Value&, energy_hourly::Route) override
    {
        return std::nullopt;
    }

    bool has_reported_hour(const ampora::json::Value& board, std::string_view day) override
    {
        return energy_hourly::has_reported_hour(board, day);
    }

    bool incomplete_day(std::string_view day, std::optional<std::string_view> latest_complete_day) override
    {
        return energy_hourly::incomplete_day(day, latest_complete_day, ampora::Clock::system());
    }
};

}

Neighbours& program_neighbours()
{
    static ProgramNeighbours neighbours;
    return neighbours;
}

}
