// Market-board coverage rules.
#include "energy/snapshot/board_coverage.h"

#include <array>

namespace quillon_lib::energy_snapshot::dated {

namespace {

using ampora::json::Value;

// The result points into the board, so it is valid only while the board lives unchanged. A board
// that isn't an object, a missing key and a value that isn't an array all give null, which callers
// treat as an empty list.
const Value* board_list(const Value& board, std::string_view key)
{
    if (!board.is_object())
        return nullptr;
    auto found = board.find(key);
    return found != board.end() && found->is_array() ? &*found : nullptr;
}

// Returns the cell rather than its number, so that count_cells can also read the cell's state.
// Zero and negative numbers count as filled; null and text don't.
const Value* filled_cell(const Value& element, std::string_view key)
{
    if (!element.is_object())
        return nullptr;
    auto cell = element.find(key);
    if (cell == element.end() || !cell->is_object())
        return nullptr;
    auto value = cell->find("value");
    return value != cell->end() && value->is_number() ? &*cell : nullptr;
}

// Whether some element of the list has one of the cells filled.
bool board_has_filled(const Value& board, std::string_view list_key, std::initializer_list<std::string_view> cell_keys)
{
    const Value* list = board_list(board, list_key);
    if (!list)
        return false;
    for (const Value& element : *list)
        for (std::string_view key : cell_keys)
            if (filled_cell(element, key))
                return true;
    return false;
}

constexpr std::array<std::string_view, 3> zone_cells = { "price", "demand", "generation" };
constexpr std::array<std::string_view, 2> border_cells = { "spread", "flow" };

}

CellCount count_cells(const Value& board, std::string_view list_key, std::span<const std::string_view> cell_keys)
{
    CellCount count;
    const Value* list = board_list(board, list_key);
    if (!list)
        return count;
    for (const Value& element : *list) {
        // Cells are counted before the element is looked at, so an element that isn't an object
        // still adds its full share of empty cells and lowers the coverage.
        count.cells += static_cast<int32_t>(cell_keys.size());
        for (std::string_view key : cell_keys) {
            const Value* cell = filled_cell(element, key);
            if (!cell)
                continue;
            ++count.filled;
            // Only filled cells reach this check, so a partial state on an empty cell has no
            // effect on the flag.
            auto state = cell->find("state");
            if (state != cell->end() && state->is_string() && state->get_ref<const std::string&>() == "partial")
                count.partial = true;
        }
    }
    return count;
}

bool include_board_coverage(std::vector<FeedResult>& results, const Value& board)
{
    // A border spread stands in for prices and a border flow for electricity, even when no zone
    // has a value.
    const bool prices
        = board_has_filled(board, "zones", { "price" }) || board_has_filled(board, "borders", { "spread" });
    const bool electricity = board_has_filled(board, "zones", { "demand", "generation" })
        || board_has_filled(board, "borders", { "flow" });
    std::optional<std::string> day;
    if (board.is_object())
        if (auto found = board.find("day"); found != board.end() && found->is_string())
            day = found->get<std::string>();
    for (FeedResult& result : results) {
        // An upgraded result is no longer unavailable, so a second call skips it and can't add the
        // detail prefix twice.
        if (result.status != FeedStatus::Unavailable)
            continue;
        if (!(result.key == "prices" && prices) && !(result.key == "electricity" && electricity))
            continue;
        result.status = FeedStatus::Partial;
        // An error outcome stays, so the record still shows that the country feed itself failed.
        if (result.outcome != FeedOutcome::Error)
            result.outcome = FeedOutcome::Reported;
        // Assigned even when the board has no text day, in which case any earlier date is cleared.
        result.reportedDate = day;
        result.detail = "Market board has dated observations. Country feed: " + result.detail;
    }
    // Gas values make the board worth keeping but upgrade no feed result.
    return prices || electricity
        || board_has_filled(board, "countries", { "gasFill", "gasStock", "gasWithdrawal", "lngSendOut" });
}

GridCoverage grid_coverage(const Value& board)
{
    CellCount zones = count_cells(board, "zones", zone_cells);
    CellCount borders = count_cells(board, "borders", border_cells);
    GridCoverage coverage;
    // Covers boards with no cells as well as boards whose cells are all empty. It has to come
    // first, as 0 of 0 would otherwise fall through to partial.
    if (zones.filled + borders.filled == 0)
        coverage.status = FeedStatus::Unavailable;
    else if (zones.filled == zones.cells && zones.filled > 0 && borders.cells > 0 && borders.filled == borders.cells
        && !zones.partial && !borders.partial)
        coverage.status = FeedStatus::Available;
    else
        coverage.status = FeedStatus::Partial;
    coverage.text = std::to_string(zones.filled) + " of " + std::to_string(zones.cells)
        + " zone price, load and generation values. " + std::to_string(borders.filled) + " of "
        + std::to_string(borders.cells) + " border flow and spread values.";
    return coverage;
}

}
