// "read_hourly_readings": one UTC day of the machine's hourly store, fetched when missing or asked
// for again, cut down to the zones the agent names.
#include "agent/project/tools/tool_table.h"

#include "energy/hourly/day_json.h"
#include "energy/hourly/merge.h"
#include "energy/hourly/served_day.h"

namespace quillon_lib::snapshot_tools {

namespace json = ampora::json;

namespace {

// Answers one tool call for a day of hourly readings. The arguments are read first, the day is
// then fetched or loaded in a blocking job, and the outcome is filtered by zone and returned as
// JSON with sorted keys. A failure on the way becomes the tool's failure, while a day without data
// is a normal answer whose readings are null. The entry at the end ties this text and the schema
// to the coroutine.
constexpr std::string_view description
    = "Read hourly electricity readings for one UTC day (YYYY-MM-DD) from the hourly store. Each array has 24 "
      "entries; the index is the UTC hour. Load, generation, storage charging and flows are in MW; priceEur is in "
      "EUR/MWh. Null means not reported; it is never zero. On a day that is not complete, values are single "
      "reported hours, not daily means. Pass zones (bidding zone codes such as DE-LU) to limit the response. Pass "
      "refresh to request the published board again.";

json::Value schema()
{
    json::Value properties = json::Value::object();
    properties["day"] = { { "type", "string" }, { "pattern", "^\\d{4}-\\d{2}-\\d{2}$" } };
    properties["zones"] = { { "type", "array" }, { "items", { { "type", "string" } } } };
    properties["refresh"] = { { "type", "boolean" } };
    return json::sorted(json::Value { { "type", "object" }, { "additionalProperties", false },
        { "properties", properties }, { "required", json::Value::array({ "day" }) } });
}

// The string elements of an array, in order; anything else is no list.
std::vector<std::string> zone_list(const json::Value& arguments)
{
    std::vector<std::string> out;
    if (!arguments.is_object())
        return out;
    auto zones = arguments.find("zones");
    if (zones == arguments.end() || !zones->is_array())
        return out;
    for (const auto& zone : *zones) {
        // Elements of another type are skipped, not refused: ["DE-LU", 7, "FR"] yields DE-LU and
        // FR, and [7] yields the same empty list as no zones at all.
        if (zone.is_string())
            out.push_back(zone.get<std::string>());
    }
    return out;
}

bool refresh_asked(const json::Value& arguments)
{
    if (!arguments.is_object())
        return false;
    auto refresh = arguments.find("refresh");
    // The type is tested before the value is taken, so 1 or "true" counts as not asked.
    return refresh != arguments.end() && refresh->is_boolean() && refresh->get<bool>();
}

}

boost::asio::awaitable<Outcome> hourly_readings(const Context& context, json::Value arguments)
{
    auto day = string_argument(arguments, "day");
    if (!day)
        co_return ampora::fail(std::move(day).error());
    std::vector<std::string> zones = zone_list(arguments);
    auto refresh = refresh_asked(arguments) ? energy_hourly::Refresh::Yes : energy_hourly::Refresh::No;
    const ampora::shell::Application& app = *context.app;
    // The job borrows the day from this coroutine's frame, so it must not outlive the wait below.
    auto job = [&app, &day, refresh] { return energy_hourly::hourly_day(app, *day, refresh); };
    // Three layers: the outer optional lets the result be built inside the try, the Result carries
    // a failure, and the inner optional is empty for a day without data.
    std::optional<ampora::Result<std::optional<energy_hourly::HourlyDay>>> served;
    try {
        served.emplace(co_await ampora::runtime::run_blocking(std::move(job)));
    } catch (...) {
        co_return ampora::fail("Could not read the hourly readings.");
    }
    if (!*served)
        co_return ampora::fail(std::move(*served).error());
    if (!**served) {
        co_return json::Value { { "day", *day }, { "detail", "The provider has no hourly readings for this day." },
            { "readings", nullptr } };
    }
    json::Value out = energy_hourly::day_json(energy_hourly::filtered(std::move(***served), zones));
    auto folder = energy_hourly::store_dir(app);
    // Without a store folder only the path becomes null; the readings are still answered.
    out["file"] = folder ? json::Value((*folder / (*day + ".json")).string()) : json::Value(nullptr);
    co_return json::sorted(out);
}

Entry hourly_entry() { return { { "read_hourly_readings", std::string(description), schema() }, hourly_readings }; }

}
