// Market-board assembly: zone, country and border cells from the input boards, prices and gas documents.
#include "companion/market_board.h"

#include "companion/board_registry.h"
#include "companion/production_types.h"
#include "energy/sources/registered_zones.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ampora::companion {

namespace {

using json::Value;

// The input's members are compared with this list by position, so the order here is part of the
// format and not only the names.
constexpr std::array<std::string_view, 8> input_members { "gas", "lng", "prices", "directPrices", "direct", "published",
    "latestDay", "day" };
constexpr int utc_hours = 24;

// A null member counts as absent, so callers need one test for both. The pointer leads into
// `object` and is good only while that lives.
const Value* board_member(const Value& object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A member of another type is treated like an absent one, which lets callers loop over the result
// without checking it again.
const Value* list_member(const Value& object, std::string_view key)
{
    const Value* found = board_member(object, key);
    return found && found->is_array() ? found : nullptr;
}

// The element of `list` whose `key` member is the text `wanted`.
const Value* find_by(const Value* list, std::string_view key, std::string_view wanted)
{
    // A null list is allowed, so the result of list_member can be passed straight in.
    if (!list) {
        return nullptr;
    }
    for (const Value& element : *list) {
        const Value* text = board_member(element, key);
        // The type is tested before the text is taken, since get_ref throws on a value that is not
        // a string. The first match wins.
        if (text && text->is_string() && text->get_ref<const std::string&>() == wanted) {
            return &element;
        }
    }
    return nullptr;
}

// A 24-entry hourly list: its numbers, none where an hour is missing or the list is malformed.
using HourlyList = std::array<std::optional<double>, utc_hours>;

HourlyList hourly_list(const Value* list)
{
    HourlyList hours {};
    // A list of another length is dropped whole, because its entries could not be tied to hours.
    // An entry that is not a number empties only its own hour.
    if (!list || !list->is_array() || list->size() != utc_hours) {
        return hours;
    }
    for (int hour = 0; hour < utc_hours; ++hour) {
        const Value& entry = (*list)[size_t(hour)];
        if (entry.is_number()) {
            hours[size_t(hour)] = entry.get<double>();
        }
    }
    return hours;
}

int reported_hours(const HourlyList& hours)
{
    return int(std::ranges::count_if(hours, [](const auto& value) { return value.has_value(); }));
}

// A board of the day that is not sample data; anything else is not used.
const Value* usable_board(const Value& inputs, std::string_view key, std::string_view day)
{
    const Value* board = board_member(inputs, key);
    if (!board || !board->is_object() || !list_member(*board, "zones")) {
        return nullptr;
    }
    const Value* board_day = board_member(*board, "day");
    const Value* sample = board_member(*board, "sample");
    // The day must match exactly. Only a `sample` member that is true rules the board out; a board
    // without that member is accepted.
    if (!board_day || !board_day->is_string() || board_day->get_ref<const std::string&>() != day
        || (sample && sample->is_boolean() && sample->get<bool>())) {
        return nullptr;
    }
    return board;
}

// `board` is null when the input holds no usable board for the day, and the functions that take a
// source test for that. The label is a view, so its text must outlive the source.
struct BoardSource {
    const Value* board = nullptr;
    std::string_view label;
};

// `zone` points into the parsed input and is null when neither board lists the zone. The default
// label then names the source of the missing cells.
struct ChosenZone {
    const Value* zone = nullptr;
    std::string_view source = "Electricity board";
};

// Hourly generation: the sum of the fuel groups, for the hours in which every group the zone reports
// has a value.
HourlyList generation_hours(const Value& zone)
{
    HourlyList total {};
    const Value* groups = board_member(zone, "generationMw");
    if (!groups || !groups->is_object()) {
        return total;
    }
    std::vector<HourlyList> reported;
    for (const auto group : fuel_groups) {
        HourlyList hours = hourly_list(board_member(*groups, group));
        // A group with no reading at all is set aside; kept in, it would make every hour
        // incomplete. A group with even one reading counts as reported and must then be there in
        // each summed hour.
        if (reported_hours(hours) > 0) {
            reported.push_back(hours);
        }
    }
    if (reported.empty()) {
        return total;
    }
    for (size_t hour = 0; hour < utc_hours; ++hour) {
        double sum = 0;
        bool complete = true;
        for (const auto& hours : reported) {
            complete = complete && hours[hour].has_value();
            sum += hours[hour].value_or(0);
        }
        // With one group reported for hours 0 to 23 and another for 0 to 22, hours 0 to 22 get a
        // sum and hour 23 stays empty, as its total would be short.
        if (complete) {
            total[hour] = sum;
        }
    }
    return total;
}

// A score from 0 to 48 for comparing two boards' versions of a zone: hours with load plus hours
// with a complete generation sum.
int hourly_readings(const Value& zone)
{
    return reported_hours(hourly_list(board_member(zone, "loadMw"))) + reported_hours(generation_hours(zone));
}

// The zone's hourly day-ahead prices; none unless they are in euros.
HourlyList price_hours(const Value& zone)
{
    const Value* currency = board_member(zone, "priceCurrency");
    // A currency that is absent or not text fails this test too. These hourly prices feed the
    // border spreads; the zone's own price cell reads its average elsewhere.
    if (!currency || *currency != "EUR") {
        return {};
    }
    return hourly_list(board_member(zone, "hourlyPriceEur"));
}

// The UTC-day mean of a complete series.
std::optional<double> day_mean(const HourlyList& hours)
{
    // The sum below reads each entry without testing it, so it depends on this check. A day with
    // 23 hours has no mean rather than one over fewer hours.
    if (reported_hours(hours) != utc_hours) {
        return std::nullopt;
    }
    double sum = 0;
    for (const auto& value : hours) {
        sum += *value;
    }
    return sum / utc_hours;
}

ChosenZone choose_zone(std::string_view code, const BoardSource& direct, const BoardSource& published)
{
    const Value* from_direct = direct.board ? find_by(list_member(*direct.board, "zones"), "code", code) : nullptr;
    const Value* from_published
        = published.board ? find_by(list_member(*published.board, "zones"), "code", code) : nullptr;
    // The direct board wins a tie. With 24 load hours and 20 generation hours it scores 44, which
    // beats a published 40 but loses to 48. The zone is then taken whole from one board, so its
    // demand and generation share a source.
    if (from_direct && (!from_published || hourly_readings(*from_direct) >= hourly_readings(*from_published))) {
        return { from_direct, direct.label };
    }
    if (from_published) {
        return { from_published, published.label };
    }
    return {};
}

Value board_cell(std::optional<double> value, std::string_view state, std::string period, std::string_view source)
{
    Value made = Value::object();
    made["value"] = json::number_or_null(value);
    // The given state holds only when there is a value; without one the cell is always "missing".
    // Callers can therefore pass "observed" without looking at the value first.
    made["state"] = std::string(value ? state : "missing");
    made["period"] = std::move(period);
    made["source"] = std::string(source);
    return made;
}

std::string two_digits(int hour) { return (hour < 10 ? "0" : "") + std::to_string(hour); }

// A GW cell from hourly MW: the UTC-day mean when every hour is there, else the latest reported hour.
Value gw_cell(const HourlyList& hours, std::string_view day, std::string_view source)
{
    const int count = reported_hours(hours);
    // The boards hold MW and the cells GW, so a mean of 8500 becomes 8.5.
    if (const auto mean = day_mean(hours)) {
        return board_cell(*mean / 1000.0, "observed", std::string(day) + " · UTC day mean", source);
    }
    // Searches backwards from 23:00, so the first hit is the latest reading. If hour 23 is empty
    // and 22 is not, the period reads "22:00 UTC". The count skips the search when the list is
    // empty.
    for (int hour = utc_hours - 1; hour >= 0 && count > 0; --hour) {
        if (const auto& value = hours[size_t(hour)]) {
            Value made = board_cell(
                *value / 1000.0, "observed", std::string(day) + " · " + two_digits(hour) + ":00 UTC", source);
            // Only a single-hour cell carries this member, which tells it apart from a day mean.
            made["hour"] = hour;
            return made;
        }
    }
    return board_cell(std::nullopt, "missing", std::string(day) + " · UTC day mean", source);
}

// An empty share means unknown and not zero, and the fuel mix can be filled even then.
struct ZoneGeneration {
    Value fuel_mix = Value::array();
    std::optional<double> renewable_share;
};

// Per production type the UTC-day mean MW: from the hourly series by type, else the board's daily means
// (boards made only for the seven-day generation carry those alone). None for a type missing an hour.
std::vector<std::pair<std::string, std::optional<double>>> daily_by_type(const Value& zone)
{
    std::vector<std::pair<std::string, std::optional<double>>> types;
    // The hourly object decides by being there, even when it is empty or its series have gaps.
    // Daily means are read only without it, so the two are never mixed within a zone.
    if (const Value* hourly = board_member(zone, "generationByTypeMw"); hourly && hourly->is_object()) {
        for (const auto& [type, series] : hourly->items()) {
            types.emplace_back(type, day_mean(hourly_list(&series)));
        }
        return types;
    }
    if (const Value* daily = board_member(zone, "dailyGenerationByTypeMw"); daily && daily->is_object()) {
        for (const auto& [type, value] : daily->items()) {
            // A type whose daily value is not a number stays in the list without a mean, so that
            // generation_of can see that the total is incomplete.
            types.emplace_back(type, value.is_number() ? std::optional(value.get<double>()) : std::nullopt);
        }
    }
    return types;
}

// Fuel groups in GW and the renewable share of reported generation; a type missing an hour leaves the
// share unknown, since the total would be short.
ZoneGeneration generation_of(const Value* zone)
{
    ZoneGeneration made;
    if (!zone) {
        return made;
    }
    std::map<std::string_view, double> groups;
    double total = 0, renewable = 0;
    bool complete = true;
    const auto types = daily_by_type(*zone);
    for (const auto& [type, mean] : types) {
        // The gap rules out the share but not the fuel mix: the other types still add to their
        // groups.
        if (!mean) {
            complete = false;
            continue;
        }
        // A type with a negative mean is left out of the groups and the total, yet does not count
        // as a gap. With means of 600 renewable, 400 other and -200, the total is 1000 and the
        // share 60 percent.
        if (*mean < 0) {
            continue;
        }
        groups[fuel_group(type)] += *mean;
        total += *mean;
        if (is_renewable(type)) {
            renewable += *mean;
        }
    }
    // Without production types, the board's own fuel groups.
    if (const Value* by_group = board_member(*zone, "generationMw"); types.empty() && by_group) {
        for (const auto group : fuel_groups) {
            if (const auto mean = day_mean(hourly_list(board_member(*by_group, group)))) {
                // A group without all 24 hours is left out, and a negative mean is raised to zero.
                // The share stays unknown on this path, because a group's name does not go through
                // is_renewable.
                groups[group] = std::max(0.0, *mean);
            }
        }
    }
    // Goes through fuel_groups and not the map, so that the entries keep the board's order and not
    // the alphabetical one. Groups without a reading get no entry.
    for (const auto group : fuel_groups) {
        if (auto found = groups.find(group); found != groups.end()) {
            Value entry = Value::object();
            entry["fuel"] = std::string(group);
            entry["value"] = found->second / 1000.0;
            made.fuel_mix.push_back(std::move(entry));
        }
    }
    // The total must be above zero, as it is the divisor; a zone whose types all average zero has
    // no share.
    if (!types.empty() && complete && total > 0) {
        made.renewable_share = renewable / total * 100.0;
    }
    return made;
}

// The zone's market-day mean price, from the direct prices first.
Value price_cell(std::string_view code, const Value& inputs, std::string_view day)
{
    const std::string period = std::string(day) + " · Brussels market day";
    // The order of the pairs is the order of preference. A direct price that is absent or not a
    // number falls through to the zone prices, and the cell's source names the document that was
    // used.
    for (const auto& [key, source] :
        { std::pair { "directPrices", "ENTSO-E Transparency Platform" }, std::pair { "prices", "Zone prices" } }) {
        const Value* document = board_member(inputs, key);
        const Value* zone = document ? find_by(list_member(*document, "zones"), "code", code) : nullptr;
        const Value* price = zone ? board_member(*zone, "avgPriceEur") : nullptr;
        if (price && price->is_number()) {
            return board_cell(price->get<double>(), "observed", period, source);
        }
    }
    return board_cell(std::nullopt, "missing", period, "Zone prices");
}

Value zone_entry(std::string_view code, const ChosenZone& chosen, const Value& inputs, std::string_view day)
{
    Value zone = Value::object();
    zone["code"] = std::string(code);
    zone["label"] = std::string(code);
    Value countries = Value::array();
    // The registry is asked by country, so the zone's countries are found by trying each one. A
    // zone registered for two countries lists both, in the order of board_countries().
    for (const auto& country : board_countries()) {
        const auto zones = quillon_lib::energy_snapshot::generation::registered_zones(country.code);
        if (std::ranges::find(zones, code) != zones.end()) {
            countries.push_back(std::string(country.code));
        }
    }
    zone["countries"] = std::move(countries);
    const Value* source = chosen.zone;
    zone["price"] = price_cell(code, inputs, day);
    // Without a chosen zone the list is empty in all 24 hours, so gw_cell gives a missing cell and
    // the entry keeps the same members.
    zone["demand"] = gw_cell(hourly_list(source ? board_member(*source, "loadMw") : nullptr), day, chosen.source);
    zone["generation"] = gw_cell(source ? generation_hours(*source) : HourlyList {}, day, chosen.source);
    ZoneGeneration generation = generation_of(source);
    // An unknown share turns into a missing cell here, through the rule in board_cell.
    zone["renewableShare"]
        = board_cell(generation.renewable_share, "observed", std::string(day) + " · UTC day mean", chosen.source);
    zone["fuelMix"] = std::move(generation.fuel_mix);
    return zone;
}

// Gas cells of a country; the publisher's status "E" (estimated) is partial, "N" (no data) missing.
Value gas_cell(const Value* row, std::string_view key, std::string_view day, std::string_view source)
{
    const Value* gas_day = row ? board_member(*row, "gasDayStart") : nullptr;
    // The row's own gas day is preferred, as it may differ from the board's day; that day is used
    // only when the row gives none.
    const std::string period
        = (gas_day && gas_day->is_string() ? gas_day->get<std::string>() : std::string(day)) + " · gas day";
    const Value* status = row ? board_member(*row, "status") : nullptr;
    const std::string state = status && status->is_string() ? status->get<std::string>() : "";
    // Status "N" wins over figures the row may still carry.
    if (!row || state == "N") {
        return board_cell(std::nullopt, "missing", period, source);
    }
    std::optional<double> value;
    // This key is computed and not read from the row: withdrawal less injection, with both needed.
    // A withdrawal of 120 and an injection of 300 give -180, so a negative value means that
    // storage is filling.
    if (key == "gasWithdrawal") {
        const Value* withdrawal = board_member(*row, "withdrawal");
        const Value* injection = board_member(*row, "injection");
        if (withdrawal && withdrawal->is_number() && injection && injection->is_number()) {
            value = withdrawal->get<double>() - injection->get<double>();
        }
    } else if (const Value* found = board_member(*row, key); found && found->is_number()) {
        value = found->get<double>();
    }
    // An estimated row without the wanted number still ends up "missing" and not "partial", since
    // board_cell puts the absent value first.
    return board_cell(value, state == "E" ? "partial" : "observed", period, source);
}

Value country_entry(const BoardCountry& country, const Value& inputs, std::string_view day)
{
    Value entry = Value::object();
    entry["code"] = std::string(country.code);
    entry["name"] = std::string(country.name);
    Value zones = Value::array();
    for (const auto zone : quillon_lib::energy_snapshot::generation::registered_zones(country.code)) {
        zones.push_back(std::string(zone));
    }
    entry["zones"] = std::move(zones);
    const Value* gas = board_member(inputs, "gas");
    // An absent document, an absent list and an unlisted country all end in a null row, which
    // gas_cell turns into missing cells.
    const Value* gas_row = gas ? find_by(list_member(*gas, "countries"), "code", country.code) : nullptr;
    const Value* lng = board_member(inputs, "lng");
    const Value* lng_row = lng ? find_by(list_member(*lng, "countries"), "code", country.code) : nullptr;
    entry["gasFill"] = gas_cell(gas_row, "full", day, "Gas storage");
    entry["gasStock"] = gas_cell(gas_row, "gasInStorage", day, "Gas storage");
    entry["gasWithdrawal"] = gas_cell(gas_row, "gasWithdrawal", day, "Gas storage");
    entry["lngSendOut"] = gas_cell(lng_row, "sendOut", day, "LNG terminals");
    return entry;
}

// The border's hourly net flow towards `to` (forward less reverse), listed either way round, from the
// board with more paired hours (the direct one on a tie); none when no board has a paired hour.
std::optional<std::pair<HourlyList, std::string_view>> border_flow(
    const BoardBorder& border, std::span<const BoardSource> sources)
{
    std::optional<std::pair<HourlyList, std::string_view>> best;
    // Starting from zero with a strict comparison below means that a board without a paired hour
    // is never chosen, and that on a tie the earlier source stays. The direct board must therefore
    // come first in `sources`.
    int best_hours = 0;
    for (const auto& source : sources) {
        const Value* borders = source.board ? list_member(*source.board, "borders") : nullptr;
        if (!borders) {
            continue;
        }
        for (const Value& listed : *borders) {
            const Value* from = board_member(listed, "from");
            const Value* to = board_member(listed, "to");
            if (!from || !to || !from->is_string() || !to->is_string()) {
                continue;
            }
            const std::string_view a = from->get_ref<const std::string&>();
            const std::string_view b = to->get_ref<const std::string&>();
            // True when the board lists the border in the registry's direction; the reverse
            // listing is accepted as well, with the sign turned later.
            const bool forward = a == border.from && b == border.to;
            if (!forward && !(a == border.to && b == border.from)) {
                continue;
            }
            const HourlyList towards_b = hourly_list(board_member(listed, "forwardMw"));
            const HourlyList towards_a = hourly_list(board_member(listed, "reverseMw"));
            HourlyList net {};
            for (size_t hour = 0; hour < utc_hours; ++hour) {
                // An hour with only one direction reported stays empty; taking the other as zero
                // would overstate the flow.
                if (towards_b[hour] && towards_a[hour]) {
                    // The sign makes the result positive towards border.to. If the board lists the
                    // border the other way round, with 300 forward and 500 reverse, the net is -1
                    // * (300 - 500) = 200.
                    net[hour] = (forward ? 1 : -1) * (*towards_b[hour] - *towards_a[hour]);
                }
            }
            if (reported_hours(net) > best_hours) {
                best_hours = reported_hours(net);
                best = std::pair { net, source.label };
            }
            // The first matching entry speaks for its board, even if it has no paired hour. This
            // leaves only the inner loop, so the next board is still compared.
            break;
        }
    }
    return best;
}

Value border_entry(const BoardBorder& border, std::span<const BoardSource> sources,
    const std::map<std::string_view, HourlyList>& prices, std::string_view day)
{
    Value entry = Value::object();
    entry["id"] = std::string(border.from) + "--" + std::string(border.to);
    entry["from"] = std::string(border.from);
    entry["to"] = std::string(border.to);
    const auto flow = border_flow(border, sources);
    // A flow with some hours missing still shows its latest paired hour through gw_cell. The cell
    // is missing only when no board has a paired hour.
    entry["flow"] = flow ? gw_cell(flow->first, day, flow->second)
                         : board_cell(std::nullopt, "missing", std::string(day) + " · UTC day mean", "Physical flows");
    std::optional<double> spread;
    const auto from = prices.find(border.from);
    const auto to = prices.find(border.to);
    // A zone has an entry only if a board supplied it, and that entry can still be empty in every
    // hour, for instance when its prices are not in euros.
    if (from != prices.end() && to != prices.end()) {
        double sum = 0;
        int paired = 0;
        for (int hour = 0; hour < utc_hours; ++hour) {
            const auto& a = from->second[size_t(hour)];
            const auto& b = to->second[size_t(hour)];
            if (a && b) {
                // Positive when `to` is the dearer side: 60 at `from` and 75 at `to` add 15.
                sum += *b - *a;
                ++paired;
            }
        }
        // All 24 hours must have both prices. Unlike the flow, the spread has no fallback to a
        // single hour.
        if (paired == utc_hours) {
            spread = sum / utc_hours;
        }
    }
    entry["spread"] = board_cell(spread, "observed", std::string(day) + " · 24 paired UTC hours", "Hourly prices");
    return entry;
}

// The same texts go out with each board, whatever the input held.
Value board_warnings()
{
    Value list = Value::array();
    for (const auto* text : {
             "Fuel groups contain reported production types only; a missing group is not a zero reading.",
             "Hourly values require complete inferred native intervals; a daily value is the mean power of a complete "
             "UTC day in GW.",
             "dailyGenerationByTypeMw keeps each reported production type; pumped storage (B10) is not renewable.",
             "Prices are day-ahead (12.1.D) Brussels market-day means in EUR; other currencies are not converted.",
             "Border values are the retained physical-flow readings (12.1.G) of the UTC day; a missing border stays "
             "blank.",
             "Zone and country memberships follow the current application registry.",
         }) {
        list.push_back(text);
    }
    return list;
}

}

Result<Value> market_board(std::string_view input, std::chrono::system_clock::time_point now)
{
    const auto refused = fail("The market-board input is not the object of eight members the program sends.");
    auto read = json::read(input);
    // The exact count matters to the loop below: with eight members its index cannot run past the
    // end of input_members.
    if (!read || !read->is_object() || read->size() != input_members.size()) {
        return refused;
    }
    const Value& inputs = *read;
    size_t at = 0;
    // Any renamed or reordered member refuses the whole input, before anything is built from it.
    for (const auto& [key, value] : inputs.items()) {
        if (key != input_members[at++]) {
            return refused;
        }
    }
    // Indexing a const object requires the key to exist, which the loop above has just
    // established.
    const Value& day_value = inputs["day"];
    const Value& latest = inputs["latestDay"];
    // The day must be a valid date, while latestDay may also be null. Each type test comes before
    // its get_ref, which would throw on another type.
    if (!day_value.is_string() || !utc::parse_day(day_value.get_ref<const std::string&>())
        || !(latest.is_null() || (latest.is_string() && utc::parse_day(latest.get_ref<const std::string&>())))) {
        return refused;
    }
    const std::string day = day_value.get<std::string>();

    // The order carries meaning: choose_zone takes the direct board first and border_flow lets the
    // earlier one win ties. The sources point into the parsed input, so `read` has to stay alive
    // until the board is built.
    const std::array<BoardSource, 2> sources { {
        { usable_board(inputs, "direct", day), "ENTSO-E Transparency Platform" },
        { usable_board(inputs, "published", day), "Published electricity board" },
    } };
    bool any_board_zone = false;
    Value zones = Value::array();
    // Filled by the zone loop and read by the border loop, so the zones must be built first. Each
    // zone's prices come from the same board as its other electricity figures.
    std::map<std::string_view, HourlyList> hourly_prices;
    for (const auto code : board_zones()) {
        const ChosenZone chosen = choose_zone(code, sources[0], sources[1]);
        any_board_zone = any_board_zone || chosen.zone;
        if (chosen.zone) {
            hourly_prices[code] = price_hours(*chosen.zone);
        }
        zones.push_back(zone_entry(code, chosen, inputs, day));
    }
    Value countries = Value::array();
    for (const auto& country : board_countries()) {
        countries.push_back(country_entry(country, inputs, day));
    }
    Value borders = Value::array();
    for (const auto& border : board_borders()) {
        borders.push_back(border_entry(border, sources, hourly_prices, day));
    }

    Value board = Value::object();
    board["day"] = day;
    // Passed on as it came, null included.
    board["latestDay"] = latest;
    board["fetchedAt"] = utc::format_rfc3339(now, 3);
    // One zone found on either board is enough for "stored-zones". A usable board that lists none
    // of the registry's zones still gives "existing-api".
    board["mode"] = any_board_zone ? "stored-zones" : "existing-api";
    board["zones"] = std::move(zones);
    board["countries"] = std::move(countries);
    board["borders"] = std::move(borders);
    board["warnings"] = board_warnings();
    board["electricity"] = nullptr;
    return board;
}

}
