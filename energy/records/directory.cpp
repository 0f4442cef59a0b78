// The built-in country directory, the country table and the source and day checks.
#include "energy/records/directory.h"

#include "energy/records/dated.h"
#include "energy/services/proxy_settings.h"

#include <cmath>

namespace quillon_lib::energy_snapshot {

namespace {

// The literals join into one text, so each needs its closing "\n" or two countries would run
// together. Fields are split at commas, so no name or region may contain one.
constexpr std::string_view built_in_directory = "AT,Austria,Central-West\n"
                                                "BE,Belgium,Central-West\n"
                                                "BG,Bulgaria,South-East\n"
                                                "CH,Switzerland,Central-West\n"
                                                "CZ,Czech Republic,Central-East\n"
                                                "DE,Germany,Central-West\n"
                                                "DK,Denmark,Nordics\n"
                                                "EE,Estonia,Baltics\n"
                                                "ES,Spain,Iberia\n"
                                                "FI,Finland,Nordics\n"
                                                "FR,France,Central-West\n"
                                                "GB,United Kingdom,UK & Ireland\n"
                                                "GR,Greece,South-East\n"
                                                "HR,Croatia,South-East\n"
                                                "HU,Hungary,Central-East\n"
                                                "IE,Ireland,UK & Ireland\n"
                                                "IT,Italy,Italy\n"
                                                "LT,Lithuania,Baltics\n"
                                                "LU,Luxembourg,Central-West\n"
                                                "LV,Latvia,Baltics\n"
                                                "MT,Malta,Other Europe\n"
                                                "NL,Netherlands,Central-West\n"
                                                "NO,Norway,Nordics\n"
                                                "PL,Poland,Central-East\n"
                                                "PT,Portugal,Iberia\n"
                                                "RO,Romania,South-East\n"
                                                "RS,Serbia,South-East\n"
                                                "SE,Sweden,Nordics\n"
                                                "SI,Slovenia,South-East\n"
                                                "SK,Slovakia,Central-East\n"
                                                "TR,Türkiye,Other Europe\n"
                                                "UA,Ukraine,Ukraine\n";

// Region given to a country that a feed brings in and the directory lacks; `catalogue` overwrites
// it with the region of the line.
constexpr std::string_view other_europe = "Other Europe";

}

std::string_view directory_text() { return built_in_directory; }

ampora::Result<CountryTable> catalogue() { return catalogue(built_in_directory); }

ampora::Result<CountryTable> catalogue(std::string_view text)
{
    CountryTable table;
    // Each pass cuts one line off the front of `text`; a last line without a newline empties it
    // and ends the loop.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A carriage return is dropped only when a newline followed it, so one that ends an
        // unterminated last line stays in the region.
        if (line.ends_with('\r') && end != std::string_view::npos)
            line.remove_suffix(1);
        size_t first = line.find(',');
        size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
        // Two commas are required. A blank line has none, so an empty line in the middle fails the
        // whole text rather than being skipped.
        if (second == std::string_view::npos)
            return ampora::fail("Invalid country directory");
        std::string_view code = line.substr(0, first);
        std::string_view name = line.substr(first + 1, second - first - 1);
        std::string_view region = line.substr(second + 1);
        // Anything after a third comma is ignored: "BE,Belgium,Central-West,extra" gives
        // "Central-West". Without a third comma, `find` returns `npos` and the region stays whole.
        region = region.substr(0, region.find(','));
        // A repeated code finds the existing entry, which keeps its first name, while the region
        // is overwritten by the later line.
        Country* entry = TRY(country(table, code, name));
        entry->region = region;
    }
    return table;
}

std::string_view normal_country_code(std::string_view code)
{
    // The result is a view of either a literal or the caller's own text, so it must not outlive
    // `code`.
    return code == "UK" || code == "GB*" ? std::string_view("GB") : code;
}

ampora::Result<Country*> country(CountryTable& table, std::string_view code, std::string_view name)
{
    std::string_view normal = normal_country_code(code);
    // The length is tested first, which keeps the two index reads in range for an empty or
    // one-letter code.
    bool valid = normal.size() == 2 && normal[0] >= 'A' && normal[0] <= 'Z' && normal[1] >= 'A' && normal[1] <= 'Z';
    if (!valid)
        return ampora::fail("Invalid country code: " + std::string(code));
    // `try_emplace` leaves an existing entry alone, so the fields are filled only for a new one
    // and a later `name` for the same code is ignored.
    auto [entry, added] = table.try_emplace(std::string(normal));
    if (added) {
        entry->second.code = normal;
        entry->second.name = name;
        entry->second.region = other_europe;
    }
    // The pointer leads into `table` itself, so changes made through it are changes to the table,
    // and it must not be used once the entry is gone.
    return &entry->second;
}

void Country::record(std::string_view source, std::string_view key, std::string_view label, std::optional<double> value,
    std::string_view unit)
{
    // A missing or non-finite figure is dropped without an error, so callers can pass an optional
    // reading straight in.
    if (!value || !std::isfinite(*value))
        return;
    // Metrics are appended without looking for the same key, so recording a key twice leaves two
    // entries.
    metrics.push_back(Metric { std::string(key), std::string(label), *value, std::string(unit), std::string(source) });
}

ampora::Result<std::string> day(std::string_view text)
{
    // Only the pattern is checked and the spelling is kept: "2026-1-5" comes back as "2026-1-5",
    // not padded.
    if (!dated::parse_pattern(text))
        return ampora::fail("Invalid observation day: " + std::string(text));
    return std::string(text);
}

ampora::Result<EnergySource> source(std::string_view key, std::string_view name, std::string_view date,
    std::string_view path, SampleData sample, std::string_view attribution)
{
    // The day is checked before the address is built, so a date such as "2026-13-01" returns its
    // error and no record is made.
    std::string checked = TRY(day(date));
    return EnergySource { std::string(key), std::string(name), checked, proxy_url(path) + "?date=" + checked,
        sample == SampleData::Yes, std::string(attribution) };
}

}
