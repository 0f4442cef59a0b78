// Places and units of readings, against the table's description of their feed.
#include "energy/sources/reading_check.h"

#include "energy/sources/source_facts.h"

#include <algorithm>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

std::optional<std::string_view> expected_unit(const ReadingFacts& facts, std::string_view metric)
{
    if (facts.unit)
        return facts.unit;
    const auto found = std::ranges::find(facts.metric_units, metric, [](const auto& entry) { return entry.first; });
    if (found == facts.metric_units.end())
        return std::nullopt;
    return found->second;
}

}

std::optional<std::string> reading_mismatch(std::string_view feed, const Reading& reading)
{
    const std::string what = "A reading of " + std::string(feed);
    if (reading.source != feed)
        return what + " names the source \"" + reading.source + "\".";
    const ReadingFacts* facts = reading_facts(feed);
    if (!facts)
        return what + " has no places or units in the source table.";
    if (std::ranges::find(facts->places, reading.place) == facts->places.end())
        return what + " stands for \"" + reading.place + "\", a place the source table does not list for it.";
    const auto unit = expected_unit(*facts, reading.metric);
    if (!unit)
        return what + " is of the metric \"" + reading.metric + "\", which the source table gives no unit.";
    if (reading.unit != *unit)
        return what + " for " + reading.place + " is in \"" + reading.unit + "\"; the source table gives \""
            + std::string(*unit) + "\".";
    if (reading.hourlyValues && !facts->hourly)
        return what + " for " + reading.place + " carries hourly values, which the source table does not give it.";
    return std::nullopt;
}

ampora::Result<std::vector<Reading>> checked_answer(
    std::string_view feed, std::string_view name, ampora::Result<std::vector<Reading>> answer)
{
    // An answer without one complete interval keeps no reading, so nothing of it can be refused later.
    if (!answer || std::ranges::none_of(*answer, [](const Reading& reading) { return reading.present > 0; }))
        return answer;
    for (const Reading& reading : *answer) {
        if (auto mismatch = reading_mismatch(feed, reading))
            return ampora::fail(*mismatch + " None of the " + std::string(name) + " readings were saved.");
    }
    return answer;
}

}
