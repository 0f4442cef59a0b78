// The program's neighbour operations: the energy sources as they are, and the hourly store's checks.
#include "energy/snapshot/neighbours.h"

#include "energy/hourly/extract.h"
#include "energy/hourly/record.h"
#include "energy/hourly/store.h"

#include <mutex>
#include <utility>

namespace quillon_lib::energy_snapshot {

energy_hourly::Record Neighbours::hourly_record()
{
    return [this](const ampora::json::Value& board, energy_hourly::Route route) { return record(board, route); };
}

namespace {

std::mutex store_mutex;
std::optional<std::filesystem::path> store_folder;

std::optional<std::filesystem::path> hourly_store()
{
    std::lock_guard lock(store_mutex);
    return store_folder;
}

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

    supplemental::Filed load_supplemental(ampora::utc::Day day, const device_settings::EnabledSources& settings,
        std::optional<std::string_view> scope) override
    {
        return supplemental::load(day, settings, scope, supplemental::program_sources());
    }

    eex::Capture capture_eex(std::optional<std::string_view> day) override { return eex::capture(day); }

    void apply_eex(eex::Capture capture, EnergySnapshot& snapshot) override { std::move(capture).apply(snapshot); }

    std::optional<std::string> record(const ampora::json::Value& board, energy_hourly::Route route) override
    {
        return energy_hourly::record(hourly_store(), &board, route, ampora::Clock::system());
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

std::optional<std::filesystem::path> set_hourly_store(std::optional<std::filesystem::path> folder)
{
    std::lock_guard lock(store_mutex);
    return std::exchange(store_folder, std::move(folder));
}

Neighbours& program_neighbours()
{
    static ProgramNeighbours neighbours;
    return neighbours;
}

}
