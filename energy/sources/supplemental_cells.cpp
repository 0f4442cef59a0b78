// The revision rule of hourly cells and the daily sum over complete hours.
#include "energy/sources/supplemental_cells.h"

#include "energy/sources/zenthal_zone.h"

#include <algorithm>
#include <set>

namespace quillon_lib::energy_snapshot::supplemental {

void record(HourCells& hour, std::string_view column, Cell cell)
{
    auto found = hour.find(column);
    if (found == hour.end()) {
        hour.emplace(std::string(column), std::move(cell));
        return;
    }
    Cell& stored = found->second;
    if (cell.revision > stored.revision) {
        stored = std::move(cell);
        return;
    }
    if (cell.revision < stored.revision)
        return;
    bool agree = stored.present == cell.present && (!stored.present || stored.value == cell.value);
    if (!agree)
        stored.present = false;
}

Reading Request::reading(std::string_view place, std::string_view metric, std::string_view label,
    std::span<const HourList> areas, std::span<const std::string> columns, std::string_view retrieved_at) const
{
    size_t hours = areas.empty() ? 0 : areas.front().size();
    size_t wanted = areas.size() * columns.size();
    uint64_t present = 0;
    double sum = 0;
    std::set<std::string> revisions;
    std::vector<const Cell*> collected;
    for (size_t h = 0; h < hours; ++h) {
        collected.clear();
        for (const HourList& area : areas) {
            if (h >= area.size())
                continue;
            for (const std::string& column : columns) {
                auto found = area[h].find(column);
                if (found != area[h].end() && found->second.present)
                    collected.push_back(&found->second);
            }
        }
        if (collected.size() != wanted)
            continue;
        ++present;
        for (const Cell* cell : collected) {
            sum += cell->value;
            if (!cell->revisionText.empty())
                revisions.insert(cell->revisionText);
        }
    }
    Reading reading;
    reading.source = std::string(source);
    reading.place = std::string(place);
    reading.metric = std::string(metric);
    reading.label = std::string(label);
    if (present > 0)
        reading.value = sum;
    reading.unit = "MWh";
    reading.day = day;
    reading.basis = std::string(basis);
    reading.present = present;
    reading.expected = hours;
    if (source == "elexon" && revisions.size() >= 2)
        reading.revisions = { "Published " + *revisions.begin() + " to " + *revisions.rbegin() };
    else
        reading.revisions.assign(revisions.begin(), revisions.end());
    reading.url = url;
    reading.termsUrl = std::string(termsUrl);
    reading.retrievedAt = std::string(retrieved_at);
    reading.note = std::string(note);
    return reading;
}

namespace {

std::string_view country_of_place(std::string_view place)
{
    if (place == "DK1" || place == "DK2")
        return "DK";
    if (place == "50Hertz" || place == "Amprion" || place == "TenneT TSO" || place == "TransnetBW")
        return "DE";
    return place;
}

}

bool in_country(const Reading& reading, std::string_view country)
{
    if (reading.source == "zenthal") {
        auto zone = zenthal::Zone::from_code(reading.place);
        if (!zone)
            return false;
        if (country.size() == 2 && country == zone->country())
            return true;
        return zone->code() == "DE-LU" && country == "LU";
    }
    if (reading.source == "copernicusPecd") {
        std::string_view prefix = reading.place.size() >= 2 ? std::string_view(reading.place).substr(0, 2) : "";
        if (prefix == "UK")
            prefix = "GB";
        return prefix == country;
    }
    return country_of_place(reading.place) == country;
}

}
