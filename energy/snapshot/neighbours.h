// What the captures use of the energy sources and the hourly store, as one interface, so a test can
// script exactly these operations while everything else runs for real.
#pragma once

#include "energy/hourly/hourly_route.h"
#include "energy/records/snapshot.h"
#include "energy/sources/board_inputs.h"
#include "energy/sources/eex_capture.h"
#include "energy/sources/enabled_sources.h"
#include "energy/sources/generation_board.h"
#include "energy/sources/generation_week.h"
#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot {

class Neighbours {
public:
    virtual ~Neighbours() = default;

    // The board inputs: prices settled and the published board fetched on a worker meanwhile, or
    // checked when the caller already holds it.
    virtual board::BoardAcquisition acquire(board::BoardInputs& inputs) = 0;
    virtual board::BoardAcquisition acquire_with(board::BoardInputs& inputs, board::Fetched published) = 0;
    // Hands the inputs' published and direct boards to the hourly store; its warnings.
    virtual std::vector<std::string> record_boards(const board::BoardInputs& inputs) = 0;
    // The companion's market board, its boards saved to the hourly store on the way.
    virtual ampora::Result<ampora::json::Value> assemble(const board::BoardInputs& inputs) = 0;

    virtual ampora::Result<generation::Week> attach_week(std::vector<Country>& countries, std::string_view day,
        const std::optional<std::vector<generation::Board>>& direct, const ampora::json::Value* published)
        = 0;
    virtual supplemental::Filed load_supplemental(
        ampora::utc::Day day, const device_settings::EnabledSources& settings, std::optional<std::string_view> scope)
        = 0;
    virtual eex::Capture capture_eex(std::optional<std::string_view> day) = 0;
    virtual void apply_eex(eex::Capture capture, EnergySnapshot& snapshot) = 0;

    // The hourly store: saving a board's hours (a warning when the save failed), whether a board
    // holds any reported hour of `day`, and whether `day` may still gain hours.
    virtual std::optional<std::string> record(const ampora::json::Value& board, energy_hourly::Route route) = 0;
    virtual bool has_reported_hour(const ampora::json::Value& board, std::string_view day) = 0;
    virtual bool incomplete_day(std::string_view day, std::optional<std::string_view> latest_complete_day) = 0;

    // This interface's `record` as the energy sources take it.
    energy_hourly::Record hourly_record();
};

// The program's own: the energy sources and the hourly store.
[[nodiscard]] Neighbours& program_neighbours();

// The hourly store's folder, which the program names at start (the store lives above this module);
// without one no board's hours are kept. Answers the folder it replaces.
std::optional<std::filesystem::path> set_hourly_store(std::optional<std::filesystem::path> folder);

}
