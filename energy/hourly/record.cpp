// Storing boards into the hourly store.
#include "energy/hourly/record.h"

#include "energy/hourly/extract.h"
#include "energy/hourly/merge.h"
#include "energy/hourly/store.h"

namespace quillon_lib::energy_hourly {

// Turns a board into an hourly day and merges it into the store, giving text only when that merge
// fails; `recorder` binds the folder and clock for callers that pass just a board and route.
std::optional<std::string> record(const std::optional<std::filesystem::path>& folder, const ampora::json::Value* board,
    Route route, const ampora::Clock& clock)
{
    if (!folder || !board)
        return std::nullopt;
    auto day = extract(*board, route, clock);
    if (!day || !has_readings(*day))
        return std::nullopt;
    auto merged = merge_into(*folder, *day);
    if (!merged)
        return "Ampora could not save the hourly readings for " + day->day + ". " + merged.error().message;
    // A saved board and a skipped one give the same empty answer.
    return std::nullopt;
}

Record recorder(std::optional<std::filesystem::path> folder, const ampora::Clock& clock)
{
    return [folder = std::move(folder), &clock](
               const ampora::json::Value& board, Route route) { return record(folder, &board, route, clock); };
}

}
