// The market board's inputs: completing the two that come from the data proxy, keeping the input
// boards' hours, and assembling the board through the companion's market-board mode.
#pragma once

#include "energy/hourly/hourly_route.h"
#include "energy/sources/companion.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::board {

using Fetched = ampora::Result<ampora::json::Value>;

struct BoardAcquisition {
    // Inputs not obtained: failed fetches and documents of the wrong shape.
    std::vector<std::string> errors;
    // Inputs set aside: sample data, or a document for another day.
    std::vector<std::string> notes;

    // The fetched document when it is a non-sample object whose `key` member is `day`; otherwise
    // none, with the reason filed under errors or notes.
    std::optional<ampora::json::Value> dated(
        Fetched fetched, std::string_view label, std::string_view key, std::string_view day);

    friend bool operator==(const BoardAcquisition&, const BoardAcquisition&) = default;
};

// The board of `day` as the data proxy publishes it. Blocks for one proxy request.
[[nodiscard]] Fetched fetch_published_board(std::string_view day);

// Waits for and answers the published board when the completion needs it.
using PublishedWorker = std::function<Fetched()>;

struct BoardInputs {
    std::string day;
    std::optional<std::string> latestDay;
    std::optional<ampora::json::Value> gas;
    std::optional<ampora::json::Value> lng;
    std::optional<ampora::json::Value> prices;
    std::optional<ampora::json::Value> directPrices;
    std::optional<ampora::json::Value> direct;
    std::optional<ampora::json::Value> published;

    // Settles the zone prices (kept when held for the day and not sample, else fetched) and checks
    // the published board handed in.
    BoardAcquisition acquire_with(Fetched published_board);
    // The same with the published board from a worker the caller started, waited for only once
    // the prices are settled.
    BoardAcquisition acquire_parts(const PublishedWorker& worker);
    // The same, fetching the published board on a worker of its own meanwhile.
    BoardAcquisition acquire();

    // Hands the published and then the direct board of the day to the hourly store; its warnings.
    std::vector<std::string> record_boards(const energy_hourly::Record& record) const;

    // The companion's board for these inputs with the hourly-store warnings added.
    [[nodiscard]] ampora::Result<ampora::json::Value> assemble(
        const energy_hourly::Record& record, CompanionLimits limits = default_board_limits()) const;
    // The companion's input: one compact object of eight members in a fixed order.
    [[nodiscard]] std::string companion_input() const;

    static CompanionLimits default_board_limits();
};

}
