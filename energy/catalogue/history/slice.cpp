// Cutting a capture down to one place and period.
#include "energy/catalogue/history/slice.h"

#include "energy/records/snapshot_json.h"

#include <algorithm>

namespace quillon_lib::library::energy::history {

namespace {

using energy_snapshot::Country;
using energy_snapshot::EnergySnapshot;

// The metrics some source of the capture dated inside the period vouches for.
void keep_period_metrics(Country& country, const EnergySnapshot& snapshot, const Period& period)
{
    // A metric goes when no source has its key, or when that source is dated outside the period.
    // The capture's full source list is read, so it must still be whole here.
    std::erase_if(country.metrics, [&](const energy_snapshot::Metric& metric) {
        return std::ranges::none_of(snapshot.sources,
            [&](const auto& source) { return source.key == metric.source && period.holds(source.date); });
    });
}

// Keeps the generation days inside the period; whether any is left.
bool keep_period_generation(Country& country, const Period& period)
{
    if (!country.generationWeek)
        return false;
    // When no day is left, the optional stays set around an empty list.
    std::erase_if(*country.generationWeek, [&](const auto& day) { return !period.holds(day.date); });
    return !country.generationWeek->empty();
}

}

std::optional<Slice> slice(EnergySnapshot snapshot, Scope scope, std::string_view place, const Period& period)
{
    Slice cut;
    if (snapshot.marketBoard)
        cut.boardRow = board_row(*snapshot.marketBoard, scope, place, period);
    // For a zone or a border no country is set, so no sources or feed results are gathered and the
    // board row alone can make a slice.
    if (scope == Scope::Country) {
        auto country = std::ranges::find(snapshot.countries, place, &Country::code);
        if (country != snapshot.countries.end())
            cut.country = std::move(*country);
    }
    bool requested_in_period = snapshot.requestedDay && period.holds(*snapshot.requestedDay);
    if (requested_in_period)
        cut.requestedDay = snapshot.requestedDay;
    bool generation_in_period = false;
    if (cut.country) {
        generation_in_period = keep_period_generation(*cut.country, period);
        // Reads the keys and dates of the capture's sources, so it has to come before the loop
        // below moves them out.
        keep_period_metrics(*cut.country, snapshot, period);
        for (auto& source : snapshot.sources) {
            // With a source dated 2024-01-01 and a generation day of 2024-03-05, a cut to March
            // keeps the day, and so its source too.
            if (period.holds(source.date) || (generation_in_period && source.key == "generationWeek"))
                cut.sources.push_back(std::move(source));
        }
        for (auto& result : snapshot.feedResults) {
            // The last test looks among the sources kept above, as the capture's own may have been
            // moved from by now.
            bool kept = requested_in_period || (result.reportedDate && period.holds(*result.reportedDate))
                || std::ranges::any_of(cut.sources, [&](const auto& source) { return source.key == result.key; });
            if (kept)
                cut.feedResults.push_back(std::move(result));
        }
    }
    // A matched country or a requested day inside the period is not enough by itself. Metrics need
    // no test here: a kept metric implies a kept source.
    if (!cut.boardRow && cut.sources.empty() && cut.feedResults.empty() && !generation_in_period)
        return std::nullopt;
    cut.capturedAt = std::move(snapshot.capturedAt);
    return cut;
}

void write(ampora::json::TextWriter& out, const Slice& slice)
{
    out.begin_object();
    out.key("capturedAt");
    out.string(slice.capturedAt);
    out.key("country");
    // Null for a zone or border slice, whose two lists below come out as empty arrays.
    if (slice.country)
        energy_snapshot::write(out, *slice.country);
    else
        out.null();
    out.key("sources");
    out.begin_array();
    for (const auto& source : slice.sources)
        energy_snapshot::write(out, source);
    out.end_array();
    out.key("feedResults");
    out.begin_array();
    for (const auto& result : slice.feedResults)
        energy_snapshot::write(out, result);
    out.end_array();
    out.key("requestedDay");
    if (slice.requestedDay)
        out.string(*slice.requestedDay);
    else
        out.null();
    out.key("boardRow");
    if (slice.boardRow)
        out.value(*slice.boardRow);
    else
        out.null();
    out.end_object();
}

}
